/*
 * Maps a till to its row of table CAJA and empties the objects it holds. The declaration is built
 * once, on first use, and pairs columns with the till's own data or with the data of its warehouse
 * and series. Clearing the till and freeing its shifts are separate paths.
 */
#include "business/documents/caja.h"

#include "business/documents/turno.h"

namespace {

// Indexed like TFormatoCaja and TDatosCaja::Formatos: Vale is 6, so its format is kept in FMTVALE.
// Moving a name here without its enumerator would swap stored formats.
constexpr const char* kColumnasFormato[kNumFormatosCaja] = {
    "FMTTICKET",        "FMTTICKETBORRADOR",     "FMTTICKETREGALO", "FMTRESUMENTICKET",
    "FMTRESUMENCIERRE", "FMTRESUMENCIERRETURNO", "FMTVALE",         "FMTFACTURA",
    "FMTCOMANDA",       "FMTRESUMENIVA",         "FMTCITA",
};

}  // namespace

const TRegistro<TCaja>& TCaja::Declaracion() {
  using D = TDatosCaja;
  static const auto d = [] {
    TRegistro<TCaja> r({.nombre = "Caja", .codigoEntidad = "CAJA"}, "CAJA");
    r.ClaveEntera("CAJA_", &D::Caja)
        .Texto("ALMACEN_", [](auto& c) -> auto& { return c.GetAlmacen().Datos().Almacen; })
        .Entero("SERIE_", [](auto& c) -> auto& { return c.GetSerie().Datos().Serie; })
        .Texto("NOMBRE", &D::Nombre).EsDescripcion()
        .Texto("CTACONTABLE", &D::CtaContable)
        .Entero("NUMINICIERRE", &D::NumIniCierre);
    // The index is captured by value because the accessor outlives the loop.
    for (std::size_t i = 0; i < kNumFormatosCaja; ++i)
      r.Texto(kColumnasFormato[i], [i](auto& c) -> auto& { return c.Datos().Formatos[i]; });
    r.Texto("CCCONTADO_FAC", &D::CCContadoFac)
        .Texto("CCTARJETA_FAC", &D::CCTarjetaFac)
        .Texto("CCCONTADO_TIC", &D::CCContadoTic)
        .Texto("CCTARJETA_TIC", &D::CCTarjetaTic)
        .Texto("CCCONTADO_ING", &D::CCContadoIng)
        .Texto("CCTARJETA_ING", &D::CCTarjetaIng)
        .Texto("CCCONTADO_RET", &D::CCContadoRet)
        .Propia("ACTIVO", TTipoColumna::Entero, [](TCaja& c, const TValorCampo& v) { c.Datos().Activo = EnteroDeValor(v) > 0; },
                [](const TCaja& c) { return TValorCampo(std::int64_t{c.Datos().Activo ? 1 : 0}); });
    return r;
  }();
  return d;
}

TCaja::TCaja() = default;

TCaja::~TCaja() { LimpiarTurnos(); }

void TCaja::LimpiarTurnos() { FTurnos.Limpiar(); }

// The shifts and the cash movements keep their content here; LimpiarTurnos is what empties the
// shifts.
void TCaja::TrasLimpiar() {
  FSerie.Limpiar();
  FAlmacen.Limpiar();
  for (TConjuntoImportesFP& importes : FImportes) importes.Limpiar();
}
