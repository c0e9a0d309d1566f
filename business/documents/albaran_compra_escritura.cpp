// The purchase delivery note's writes: the checks and numbering that the save
// sequence calls, the insert and update around it, and the delete of the lines
// with the reference rows naming them.
#include <stdexcept>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/core/bloqueo.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/numeracion.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

[[noreturn]] void Rechazar(const char* texto) { throw std::runtime_error(texto); }

}  // namespace

void TAlbaranCompra::ComprobarAnticipo() {
  TDatosEntradaAlmacen& d = Datos();
  // A proposal is not checked and is never marked paid here.
  if (d.Tipo != kTipoAlbaran && d.Tipo != kTipoPedido) return;
  // Both sides are compared in cents, so an advance of 100.004 against a total of 100.00 is
  // accepted and settles the note. A zero or negative advance passes without marking anything.
  const double anticipo = Redondear(d.AnticipoTotal, 2);
  const double total = Redondear(d.ImporteTotal, 2);
  if (anticipo > 0 && anticipo > total) Rechazar("El anticipo no puede superar el total del documento");
  // Only a delivery note is settled by its advance.
  if (d.Tipo == kTipoAlbaran && anticipo > 0 && total > 0 && anticipo >= total) d.Cobrado = true;
}

// Runs inside the save sequence, before `Numerar`, so a refusal uses up no number. The checks stop
// at the first one that fails.
void TAlbaranCompra::Comprobar(TIBQuery& query, TModoGuardado) {
  if (GetSerie().Consultar(query) == 0) Rechazar("¡La serie indicada no existe!");
  // Form 0 means that none was chosen and is accepted; only a code that was given has to exist.
  if (GetFormaPago().Datos().FormaPago != 0 && !GetFormaPago().Existe(query))
    Rechazar("¡La forma de pago indicada no existe!");
  if (FComprobarProveedor || Datos().Tipo == kTipoPresupuesto) {
    // Where the document can name a prospect, one of the two codes is enough, but each code given
    // must exist. Codes are trimmed first, so one made of blanks counts as not given. Without a
    // prospect object the supplier is mandatory.
    if (TPosibleProveedor* posible = GetPosibleProveedor()) {
      const bool conProveedor = !Trim(GetProveedor().Datos().Proveedor).empty();
      const bool conPosible = !Trim(posible->Datos().PosibleProveedor).empty();
      if (!conProveedor && !conPosible) Rechazar("¡Indique un proveedor/posible proveedor!");
      if (conProveedor && !GetProveedor().Existe(query)) Rechazar("¡El proveedor indicado no existe!");
      if (conPosible && !posible->Existe(query)) Rechazar("¡El posible proveedor indicado no existe!");
    } else if (!GetProveedor().Existe(query)) {
      Rechazar("¡El proveedor indicado no existe!");
    }
  }
  if (GetAlmacen().Consultar(query) == 0) Rechazar("¡El almacén indicado no existe!");
}

void TAlbaranCompra::Numerar(TIBQuery& query, TIBSQL& sql) {
  TDatosEntradaAlmacen& d = Datos();
  // A number already set is kept and the series counter is not asked, which lets a takeover bring
  // its own number. A kind outside the three below leaves the number at 0.
  if (d.Numero != 0) return;
  TClaseNumeracion clase;
  switch (d.Tipo) {
    case kTipoPresupuesto: clase = TClaseNumeracion::PresupuestoCompra; break;
    case kTipoPedido: clase = TClaseNumeracion::PedidoCompra; break;
    case kTipoAlbaran: clase = TClaseNumeracion::AlbaranCompra; break;
    default: return;
  }
  d.Numero = NumerarDocumento(GetSerie(), clase, query, sql);
}

int TAlbaranCompra::Insertar(TIBSQL& sql) { return InsertarDocumento(sql, true); }

int TAlbaranCompra::InsertarDocumento(TIBSQL& sql, bool comprobarProveedor) {
  // The choice travels in a member because `Comprobar` is called from within
  // `TDocumento::Insertar` and has no parameter for it. Both ways out set it back to true, so a
  // later `Modificar` on the same object checks the supplier again.
  FComprobarProveedor = comprobarProveedor;
  try {
    ComprobarAnticipo();
    // A new header starts unserved and unordered (an order's served state is its
    // lines', PrepararEscritura).
    TDatosEntradaAlmacen& d = Datos();
    d.Servido = d.Pedido = 0;
    PrepararEscritura();
    const int filas = TDocumento::Insertar(sql);
    FComprobarProveedor = true;
    return filas;
  } catch (...) {
    FComprobarProveedor = true;
    // On failure the change is announced before the exception goes on to the caller, since the
    // header in memory may already have been altered by the steps above.
    NotificarCambio();
    throw;
  }
}

int TAlbaranCompra::Modificar(TIBSQL& sql) {
  // This comes first so that a header read only in part is refused before the advance check or the
  // flags change anything in memory.
  ExigirEscritura(sql);
  ComprobarAnticipo();
  SetNuevo(false);
  SetModificado(false);
  PrepararEscritura();
  return TDocumento::Modificar(sql);
}

std::string TAlbaranCompra::NombreProveedorEscrito() const {
  if (const TPosibleProveedor* posible = GetPosibleProveedor(); posible != nullptr && !posible->Datos().PosibleProveedor.empty())
    return posible->Datos().Nombre;
  return GetProveedor().Datos().Nombre;
}

void TAlbaranCompra::PrepararEscritura() {
  Datos().NomProveedor = NombreProveedorEscrito();
  Datos().PorRetencion = 0;
}

void TAlbaranCompra::ExigirEscritura(const TIBSQL& sql) const {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
}

int TAlbaranCompra::EliminarReferenciasYLineas(TIBSQL& sql) {
  ExigirEscritura(sql);
  sql.Close();
  // The rows are counted before the delete because the count is the return value. The first
  // condition finds the document's own references, the second those of other documents pointing to
  // it, limited to `ES_REF='E'`; each named parameter serves both.
  sql.SQL().SetText(
      "SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE (TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_) "
      "OR (TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND ES_REF='E')");
  sql.ParamByName("TIPO_").SetAsInteger(Datos().Tipo);
  sql.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
  sql.ParamByName("NUMERO_").SetAsInteger(Datos().Numero);
  sql.ExecQuery();
  // The count has to be read before the statement is closed and handed to the delete, which reuses
  // it.
  const int referencias = sql.Fields(0).AsInteger();
  sql.Close();
  EliminarLineasConReferencias(sql);
  return referencias;
}
