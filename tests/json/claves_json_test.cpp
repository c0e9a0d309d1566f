// The readers of the texts the clients send for flags, optional dates, a
// record's day, stamps, codes sent as decimals and numbers a column must hold.
#include "json/claves_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/manual_clock.h"

namespace {

TEST(ClavesJSON, BooleanoTakesTrueFalseInAnyCaseOrANumberAndRefusesTheRest) {
  struct Caso {
    const char* texto;
    bool valor;
  } casos[] = {
      {"true", true}, {"TRUE", true}, {"True", true}, {"false", false}, {"FaLsE", false},
      {"1", true},    {"0", false},   {"-3", true},   {"2.5", true},    {"0.0", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(claves_json::Booleano(c.texto), c.valor) << c.texto;
  // "S"/"N" are the other flags' letters, not booleans; a comma is no decimal mark.
  for (const char* malo : {"", "quizá", "S", "N", "yes", "1,5", "truex"})
    EXPECT_THROW(claves_json::Booleano(malo), EConvertError) << malo;
}

TEST(ClavesJSON, AnOptionalDateOfTheYear1900OrEarlierIsNoDate) {
  EXPECT_EQ(claves_json::FechaHoraPosteriorA1900("31/12/1899 10:00:00"), 0);
  EXPECT_EQ(claves_json::FechaHoraPosteriorA1900("30/12/1899 00:00:00"), 0);
  EXPECT_EQ(claves_json::FechaHoraPosteriorA1900("01/01/1900"), 0);
  EXPECT_EQ(claves_json::FechaHoraPosteriorA1900("31/12/1900 23:59:59"), 0);
  EXPECT_EQ(claves_json::FechaHoraPosteriorA1900("01/01/1901"), EncodeDate(1901, 1, 1));
  EXPECT_EQ(claves_json::FechaHoraPosteriorA1900("15/03/2024 12:30:00"),
            EncodeDateTime({2024, 3, 15, 12, 30, 0, 0}));
  EXPECT_THROW(claves_json::FechaHoraPosteriorA1900("2024-03-15"), EConvertError);
}

// A record's own day is one of the years 1901 to 2100; a client's stamp is no
// later than a day past the calling thread's clock.
TEST(ClavesJSON, ARecordsDayAndAClientsStampHaveTheirBounds) {
  for (const char* fuera : {"", " ", "01/01/0001", "30/12/1899 00:00:00", "31/12/1900 23:59:59", "01/01/2101",
                            "31/12/9999 23:59:59"})
    EXPECT_THROW(claves_json::FechaDocumento(fuera), claves_json::EFueraDeRango) << fuera;
  EXPECT_EQ(claves_json::FechaDocumento("01/01/1901"), EncodeDate(1901, 1, 1));
  EXPECT_EQ(claves_json::FechaDocumento("31/12/2100 23:59:59"), EncodeDateTime({2100, 12, 31, 23, 59, 59, 0}));
  EXPECT_THROW(claves_json::FechaDocumento("ayer"), EConvertError);
  const TManualClock reloj(EncodeDateTime({2026, 6, 1, 12, 0, 0, 0}));
  const TAmbitoReloj ambito(reloj);
  EXPECT_EQ(claves_json::MarcaTiempo("02/06/2026 12:00:00"), EncodeDateTime({2026, 6, 2, 12, 0, 0, 0}));
  EXPECT_EQ(claves_json::MarcaTiempo("30/12/1899 00:00:00"), 0);
  for (const char* adelantada : {"02/06/2026 12:00:01", "31/12/9999 00:00:00"})
    EXPECT_THROW(claves_json::MarcaTiempo(adelantada), claves_json::EFueraDeRango) << adelantada;
  EXPECT_EQ(claves_json::FechaDocumentoDe(nlohmann::ordered_json{{"fecha", "02/06/2026"}}, "fecha"),
            EncodeDate(2026, 6, 2));
  for (const nlohmann::ordered_json& fecha : {nlohmann::ordered_json(nullptr), nlohmann::ordered_json("01/01/1900")})
    EXPECT_THROW(claves_json::FechaDocumentoDe(nlohmann::ordered_json{{"fecha", fecha}}, "fecha"), EClaveJSON);
}

TEST(ClavesJSON, AWholeNumberSentAsADecimalIsCutTowardZero) {
  struct Caso {
    const char* texto;
    std::int64_t valor;
  } casos[] = {
      {"21", 21}, {"21.7", 21}, {"21.999", 21}, {"-21.7", -21}, {"0.4", 0}, {"-0.4", 0}, {"2147483647.9", 2147483647},
      {"-2147483648.5", -2147483648},
  };
  for (const Caso& c : casos) EXPECT_EQ(claves_json::EnteroCortado(c.texto), c.valor) << c.texto;
  // No comma, no empty text, nothing beyond an integer column.
  for (const char* malo : {"", "21,7", "x", "2147483648", "-2147483649", "1e30", "nan"})
    EXPECT_THROW(claves_json::EnteroCortado(malo), EConvertError) << malo;
}

// A decimal a DOUBLE column holds as sent; what no column holds is out of range
// (not a mistyped text), and the keyed readers name the key and the value.
TEST(ClavesJSON, NumbersNoColumnHoldsAreOutOfRange) {
  for (const char* bien : {"0", "-0", "12.5", "0.000001", "2147483647", "-2147483647", "1e-300"})
    EXPECT_NO_THROW(claves_json::Decimal(bien)) << bien;
  for (const char* fuera : {"1e308", "-1e308", "1e22", "2147483648", "1e-320", "NaN", "nan", "Infinity", "-Infinity",
                            "inf", "1e400", "99999999999999999999"})
    EXPECT_THROW(claves_json::Decimal(fuera), claves_json::EFueraDeRango) << fuera;
  for (const char* malo : {"", "x", "1,5", "12abc"}) {
    EXPECT_THROW(claves_json::Decimal(malo), EConvertError) << malo;
    try {
      claves_json::Decimal(malo);
    } catch (const claves_json::EFueraDeRango&) {
      ADD_FAILURE() << malo << " is a mistyped text";
    } catch (const EConvertError&) {
    }
  }
  const nlohmann::ordered_json j = {{"cantidad", "1e308"}, {"por_dto", "101"}, {"negativo", "-0.5"}, {"cero", "0"},
                                    {"cien", "100"},       {"numero", "-1"},   {"grande", "4294967297"}, {"cinco", "5"}};
  const auto error = [&](auto leer, const char* clave) -> std::string {
    try {
      leer(j, clave);
    } catch (const EClaveJSON& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(error(claves_json::DecimalDe, "cantidad"), "Valor no válido para la clave cantidad: '1e308'");
  EXPECT_EQ(error(claves_json::PorcentajeDe, "por_dto"), "Valor no válido para la clave por_dto: '101'");
  EXPECT_EQ(error(claves_json::PorcentajeDe, "negativo"), "Valor no válido para la clave negativo: '-0.5'");
  EXPECT_EQ(error(claves_json::PorcentajeDe, "cero"), "");
  EXPECT_EQ(error(claves_json::PorcentajeDe, "cien"), "");
  EXPECT_EQ(error(claves_json::NumeroDocumentoDe, "numero"), "Valor no válido para la clave numero: '-1'");
  EXPECT_EQ(error(claves_json::NumeroDocumentoDe, "cero"), "");
  EXPECT_EQ(error(claves_json::EnteroDe, "grande"), "Valor no válido para la clave grande: '4294967297'");
  EXPECT_EQ(error(claves_json::EnteroDe, "cinco"), "");
  EXPECT_EQ(error(claves_json::EnteroDe, "falta"), "Falta la clave falta en el JSON");
  // A NUL ends a text wherever it is stored: refused, shown as \0.
  const nlohmann::ordered_json nul = {{"texto", std::string("a\0b", 3)}};
  EXPECT_THROW(claves_json::Requerida(nul, "texto"), EClaveJSON);
  try {
    claves_json::Requerida(nul, "texto");
  } catch (const EClaveJSON& e) {
    EXPECT_STREQ(e.what(), "Valor no válido para la clave texto: 'a\\0b'");
  }
}

}  // namespace
