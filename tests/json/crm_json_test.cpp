// An action written straight to text (the lists' way) against its tree written
// by the answer's writer: the same bytes whatever its texts and dates hold.
#include "json/crm_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "business/parties/accion.h"
#include "business/parties/carga_acciones.h"
#include "business/parties/maestros_codificados.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"

namespace {

using json = nlohmann::ordered_json;

// Each row puts one awkward text in three fields and one date in every date field, so a single
// case tries that value wherever the two writers could differ.
struct TCaso {
  const char* nombre;
  std::string texto;  // subject, description and channel's description
  TDateTime fecha;    // every date of the action
};

TEST(AccionTexto, IsTheTreeWrittenByteForByte) {
  const std::vector<TCaso> casos = {
      {"plain", "Visita 10000", EncodeDateTime({2024, 2, 1, 10, 0, 0, 0})},
      {"escaped ASCII", R"(a/b "c" d\e)", 0},
      {"control characters", std::string("l\xC3\xADnea\n\tdos\x01", 11), EncodeDateTime({2024, 12, 31, 23, 59, 59, 999})},
      {"outside the BMP and ill-formed", "\xF0\x9F\x98\x80 \xFF\xC3", EncodeDate(100, 1, 1)},
      {"empty, before 1899", "", EncodeDate(1066, 10, 14) + 0.5},
      {"year past 9999", "x", EncodeDate(9999, 12, 31) + 400},
      {"year before 1", "y", -700000.25},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TAccion accion;
    TDatosAccion& d = accion.Datos();
    d.Accion = 7;
    d.Asunto = c.texto;
    d.Descripcion = c.texto;
    d.FechaAlta = d.FechaBaja = d.FechaPrevistaIni = d.FechaPrevistaFin = d.FechaResol = c.fecha;
    d.MedidaResol = '\0';
    accion.Evento().TimeUpdate = c.fecha;
    accion.GetCanal().Datos().Codigo = "VIS";
    accion.GetCanal().Datos().Descripcion = c.texto;
    accion.Cliente().Numero() = 3;
    accion.Subcuenta().GetCodigo() = 2;
    // Both start with 7, the number given to the action. The second also carries a negative number
    // and the largest 32-bit integer.
    const std::vector<TDocumentoAccion> documentos = {{7, 10, 1, 4}, {7, -1, 2, 2147483647}};
    // The first round passes an empty span and the second both documents, so an empty list and one
    // that needs a separator are both compared.
    for (const std::size_t n : {std::size_t{0}, documentos.size()}) {
      const std::span<const TDocumentoAccion> suyos(documentos.data(), n);
      const json arbol = AccionToJSON(accion, suyos);
      // Comparing the writers with each other would miss an error they share, so two dates are
      // also checked against the formatter itself.
      EXPECT_EQ(arbol.at("fecha_alta"), FormatDateTime("dd/mm/yyyy hh:nn:ss", c.fecha));
      EXPECT_EQ(arbol.at("timeupdate"), FormatDateTime("dd/mm/yyyy hh:nn:ss", c.fecha));
      // The bracket already in the string shows that the action is appended to the caller's text
      // and does not replace it.
      std::string texto = "[";
      EscribirAccionTexto(texto, accion, suyos);
      EXPECT_EQ(texto, "[" + WriteJson(arbol));
      // The third route, through AccionEscritaJSON, must give the same bytes once WriteJson has
      // written it.
      EXPECT_EQ(WriteJson(AccionEscritaJSON(accion, suyos)), WriteJson(arbol));
    }
  }
}

}  // namespace
