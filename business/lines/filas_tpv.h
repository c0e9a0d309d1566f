// What the rows a sale line writes in the point-of-sale tables take from its
// owner, its article and itself, shared by the line's own row, its dish and
// extras rows, their property values and the kitchen-order rows.
#pragma once

#include <cstdint>
#include <string>

#include "business/lines/linea_venta.h"
#include "platform/db/valor_campo.h"

class TDesglose;
class TDocumentoLinea;
class TPuntoVentaLinea;

namespace filas_tpv {

// The table of each variant, in TTablaTPV's order; std::logic_error for a value
// outside it.
const std::string& Tabla(TTablaTPV tabla);
// The property-value table that follows a line table (VAL_PROP_LINEAVENTA …).
const std::string& TablaValores(TTablaTPV tabla);

// A declaration over the five tables, its variants in TTablaTPV's order.
template <class T>
TRegistro<T> Registro(std::string nombre) {
  using E = TTablaTPV;
  return TRegistro<T>({.nombre = std::move(nombre)}, {{E::Venta, Tabla(E::Venta)},
                                                      {E::Factura, Tabla(E::Factura)},
                                                      {E::Temporal, Tabla(E::Temporal)},
                                                      {E::Aparcado, Tabla(E::Aparcado)},
                                                      {E::Reservado, Tabla(E::Reservado)}});
}

// Inserts `fila` into `tabla` as `declaracion` gives it, at `documento`'s running
// counter, which then moves on. The rows a statement wrote are the server's to
// tell (RowsAffected, a round trip): callers ask once, after their last one.
void InsertarFila(TIBSQL& sql, const TDeclaracion& declaracion, TTablaTPV tabla, const TPortadorDatos& fila,
                  TDocumentoLinea& documento);

// The document number of the rows of `tabla`: the temporary number for
// LINEAVENTA_TEMP, else the owner's number.
std::int32_t NumeroDocumento(const TPuntoVentaLinea& dueno, TTablaTPV tabla);

// The codes of an article's classification objects, empty when it has none.
std::string CodigoMagnitud(const TArticulo& articulo);
std::string CodigoSubFamilia(const TArticulo& articulo);
std::string CodigoFamilia(const TArticulo& articulo);
std::string CodigoProveedor(const TArticulo& articulo);
std::int32_t CodigoIva(const TArticulo& articulo);
// FACTOR of the selected breakdown, else the article's sales factor.
double FactorVenta(const TArticulo& articulo);

// The offer's OFERTA_, the cancelled line's NUM_LIN and the combined article's
// code, each NULL when the line has none.
TValorCampo Oferta(const TLineaVenta& linea);
TValorCampo NumLinAnulada(const TLineaVenta& linea);
TValorCampo Combinado(const TLineaVenta& linea);

// One row per value of `desglose` into `tabla` (the property-value columns
// CAJA_, SERIE_, TICKET_ — FACTURA_ for LINEAFACTURA's — NUM_LIN, PROPIEDAD_,
// DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN), in the breakdown's order, with the
// text `inicio` ("INSERT INTO" or "UPDATE OR INSERT INTO") and `fin` (a MATCHING
// clause or nothing). DESGLOSE_ is the breakdown's number when all its values are
// fixed, else 0.
struct TClaveValores {
  std::int32_t caja = 0;
  std::int32_t serie = 0;
  std::int32_t documento = 0;
  std::int32_t numLin = 0;
  std::string articulo;
};
void InsertarValores(TIBSQL& sql, const std::string& inicio, const std::string& tabla,
                     const std::string& columnaDocumento, const std::string& fin, const TDesglose& desglose,
                     const TClaveValores& clave);

}  // namespace filas_tpv
