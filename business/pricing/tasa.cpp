/*
 * Maps a TASAS row to a fee together with its two VAT objects, and makes the fees that lines hold.
 * The column table writes the VAT codes but does not read them; TrasLeer does that afterwards from
 * the same row. Clearing and copying reach the VAT objects through their own hooks.
 */
#include "business/pricing/tasa.h"

namespace {

// Goes through the same conversion as a CodigoEntero column, so code 4 is stored as 4 and code 0
// as NULL.
TValorCampo CodigoIva(const TIva& iva) {
  return declaracion_detail::EnteroAValor(iva.Datos().Iva, TTipoColumna::CodigoEntero);
}

}  // namespace

const TRegistro<TTasa>& TTasa::Declaracion() {
  using D = TDatosTasa;
  using T = TTasa;
  // The VAT types read themselves with the fee's readers (TrasLeer).
  const auto sinLectura = [](T&, const TValorCampo&) {};
  static const auto d = TRegistro<T>({.nombre = "Tasa", .codigoEntidad = "TASA"}, "TASAS")
                            .ClaveEntera("TASA_", &D::Tasa)
                            .Texto("NOMBRE_TASA", &D::NombreTasa).EsDescripcion().Opcional()
                            .Propia("IVAVENTA_TASA_", TTipoColumna::CodigoEntero, sinLectura,
                                    [](const T& t) { return CodigoIva(t.FIvaVenta); })
                            .Opcional()
                            .Propia("IVACOMPRA_TASA_", TTipoColumna::CodigoEntero, sinLectura,
                                    [](const T& t) { return CodigoIva(t.FIvaCompra); })
                            .Opcional()
                            .Doble("PORCENTAJE_TASA", &D::PorcentajeTasa).Opcional()
                            .Doble("IMPORTE_TASA", &D::ImporteTasa).Opcional()
                            .FlagSN("TASA_INCLUIDA", &D::TasaIncluida).Opcional()
                            .Texto("CCVENTA_TASA", &D::CCVentaTasa).Opcional()
                            .Texto("CCCOMPRA_TASA", &D::CCCompraTasa).Opcional();
  return d;
}

void TTasa::TrasLeer(TIBCustomStatement& dataset) {
  // A row without the code column leaves that VAT object as it stands here.
  if (dataset.FindField("IVAVENTA_TASA_") != nullptr) FIvaVenta.LeerIvaVentaTasa(dataset);
  if (dataset.FindField("IVACOMPRA_TASA_") != nullptr) FIvaCompra.LeerIvaCompraTasa(dataset);
}

int TTasa::Modificar(TIBSQL& sql) {
  const int filas = TObjetoGestion::Modificar(sql);
  // Set after the base write so that this value is the final one; a write that throws skips it.
  SetCargado(false);
  return filas;
}

int TTasa::Eliminar(TIBSQL& sql) {
  const int filas = TObjetoGestion::Eliminar(sql);
  SetCargado(true);
  return filas;
}

void TTasa::TrasLimpiar() {
  FIvaVenta.Limpiar();
  FIvaCompra.Limpiar();
}

void TTasa::CopiarObjetos(const TTasa& origen) {
  FIvaVenta.Copiar(origen.FIvaVenta);
  FIvaCompra.Copiar(origen.FIvaCompra);
}

std::unique_ptr<TTasaLinea> TTasa::CopiaParaLinea() const {
  auto copia = std::make_unique<TTasa>();
  copia->Copiar(*this);
  return copia;
}

std::unique_ptr<TTasaLinea> NuevaTasaLinea(std::int32_t numero) {
  // Only the number is filled and nothing is read, so name, percentage and amount keep their
  // defaults.
  auto tasa = std::make_unique<TTasa>();
  tasa->Datos().Tasa = numero;
  return tasa;
}
