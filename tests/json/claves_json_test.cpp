// The readers of the texts the clients send for flags, optional dates and codes
// sent as decimals.
#include "json/claves_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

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

}  // namespace
