/*
 * Reads, inserts and updates the rows that tie an instalment to its party and its invoice, in
 * VENCIMIENTOCOBRO for sales and VENCIMIENTOPAGO for purchases. What the sides share, the refusal
 * to delete and the saving of the settled mark, sits in the template TVencimientoFactura over the
 * mark FMarca and the link FFactura; the two concrete classes supply the SQL and the wording.
 * Consultar works the other way and rebuilds a small invoice header and the party from one joined
 * row. The statement object belongs to the caller and gets a new text on each call, so one object
 * can serve several calls in turn.
 */
#include "business/ledger/vencimientos_factura.h"

#include <stdexcept>

#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/documents/caja.h"
#include "business/ledger/parametros_cartera.h"


// Constructor and destructor are defined out of line, where the included headers give the full
// party and invoice types; users of the class link against the instantiations below.
template <class TTercero, class TFactura>
TVencimientoFactura<TTercero, TFactura>::TVencimientoFactura() = default;

template <class TTercero, class TFactura>
TVencimientoFactura<TTercero, TFactura>::~TVencimientoFactura() = default;

// Tests the obstacles in order: a settled mark wins over the invoice, and the invoice over
// whatever the base class objects to. `textoMarca` must end with an open parenthesis, because the
// closing one is added here after the instalment's key: key 12 completes "... un vencimiento
// cobrado (" with the number and ")".
template <class TTercero, class TFactura>
std::string TVencimientoFactura<TTercero, TFactura>::Rechazo(const char* textoMarca) const {
  const std::int32_t clave = Datos().Vencimiento;
  if (FMarca == 'S') return textoMarca + NumeroAviso(clave) + ")";
  if (const TFactura* f = FFactura.Get())
    return "No se puede eliminar el vencimiento " + NumeroAviso(clave) + ".\r\nEstá asociado a la factura " +
           NumeroAviso(f->GetSerie().Datos().Serie, 4) + "/" + NumeroAviso(f->Datos().Numero);
  // The qualified name calls the base version; a virtual call would come back here through the
  // RechazoEliminar of the concrete class.
  return TVencimiento::RechazoEliminar();
}

// `texto` must carry the parameters :MARCA and :VENCIMIENTO_, as both are bound by name. The mark
// written is the one the object holds, so it has to be set before the call. MarcarCargado comes
// after the execution, so that a statement that throws does not reach it.
template <class TTercero, class TFactura>
int TVencimientoFactura<TTercero, TFactura>::GuardarMarca(TIBSQL& sql, const char* texto) {
  sql.Close();
  sql.SetSQL(texto);
  LetraONulo(sql.ParamByName("MARCA"), FMarca);
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  const int filas = EjecutarSentencia(sql);
  MarcarCargado();
  return filas;
}

// The template's bodies exist only in this file, so a new pair of party and invoice needs its own
// line here or fails to link. Its invoice type must offer GetSerie and Datos().Numero, which
// Rechazo uses.
template class TVencimientoFactura<TCliente, TFacturaSalidaAlmacen>;
template class TVencimientoFactura<TProveedor, TFacturaEntradaAlmacen>;
template class TVencimientoFactura<TCliente, TFacturaTPV>;

// Sales instalments ------------------------------------------------------------------

int TVencimientoCobro::Consultar(TIBQuery& query) {
  // The instalment's key must already be in Datos().Vencimiento, as it is the only search
  // condition.
  query.Close();
  // The outer join keeps an instalment that has no invoice, with the F columns null. FECHAFACTURA
  // is the closing date here, while the purchase side takes the invoice's FECHA.
  query.SetSQL(
      "SELECT VTO.VENCIMIENTO_, VTO.TIPO, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, VTO.REMESADO, "
      "VTO.TIPOPAGO, VTO.REMESA_, VTO.SERIE_, VTO.FACTURA_, CAST(F.FECHACIERRE AS DATE) AS FECHAFACTURA, "
      "VTO.NUMERO, VTO.TERCERO_, VTO.NOMTERCERO, VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, "
      "VTO.REFERENCIA, F.CAJA_, VTO.DEVUELTO, VTO.CID\n"
      "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURA F ON VTO.SERIE_=F.SERIE_ AND VTO.FACTURA_=F.FACTURA_\n"
      "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  return LeerConsulta(query, [&] {
    SetCobrado(PrimeraLetra(query.FieldByName("COBRO_PAGO")));
    // The test is on the view's own FACTURA_ and not on a column of F, so the header is built from
    // the instalment's key even where the join finds no invoice row.
    if (!query.FieldByName("FACTURA_").IsNull()) {
      TFacturaSalidaAlmacen& f = NuevaFacturaPropia();
      f.Datos().FechaCierre = query.FieldByName("FECHAFACTURA").AsDateTime();
      f.Datos().Numero = query.FieldByName("FACTURA_").AsInteger();
      f.GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
      LeerTerceroVista(f.GetCliente(), query);
      f.GetTurno().GetCaja().Datos().Caja = query.FieldByName("CAJA_").AsInteger();
    }
    // The party is read for the instalment itself too, outside the test, so that one without an
    // invoice still gets its customer.
    LeerTerceroVista(GetCliente(), query);
  });
}

// Writes only the row of the sales side, which points to the due date by VENCIMIENTO_, so that key
// must be known by now. Without an invoice, number and series go to EnteroONulo as 0.
int TVencimientoCobro::InsertarPropio(TIBSQL& sql) {
  sql.Close();
  sql.SetSQL(
      "INSERT INTO VENCIMIENTOCOBRO (CLIENTE_, SERIE_,FACTURA_,NUMERO,VENCIMIENTO_,COBRADO) "
      "VALUES (:CLIENTE_,:SERIE_,:FACTURA_,:NUMERO,:VENCIMIENTO_,:COBRADO)");
  sql.ParamByName("CLIENTE_").SetAsInteger(GetCliente().Datos().Cliente);
  TFacturaSalidaAlmacen* f = GetFactura();
  EnteroONulo(sql.ParamByName("FACTURA_"), f != nullptr ? f->Datos().Numero : 0);
  EnteroONulo(sql.ParamByName("SERIE_"), f != nullptr ? f->GetSerie().Datos().Serie : 0);
  sql.ParamByName("NUMERO").SetAsInteger(Datos().Numero);
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  LetraONulo(sql.ParamByName("COBRADO"), GetCobrado());
  return EjecutarSentencia(sql);
}

std::string TVencimientoCobro::RechazoEliminar() const {
  return Rechazo("No se puede eliminar un vencimiento cobrado (");
}

// The numbers belong to one invoice, hence the exception when there is none. The query is handed
// to PrimerNumero prepared but not yet opened, with the numbers in ascending order.
int TVencimientoCobro::NuevoNumero(TIBQuery& query) {
  const TFacturaSalidaAlmacen* f = GetFactura();
  if (f == nullptr) throw std::logic_error("TVencimientoCobro::NuevoNumero: el vencimiento no tiene factura");
  query.Close();
  query.SetSQL("SELECT numero FROM vencimientocobro WHERE serie_=:serie_ AND factura_=:factura_ ORDER BY numero ASC");
  query.ParamByName("serie_").SetAsInteger(f->GetSerie().Datos().Serie);
  query.ParamByName("factura_").SetAsInteger(f->Datos().Numero);
  return PrimerNumero(query);
}

// Movement 1 stays: only the numbers above it are settlements, as TieneVencimientosSaldados also
// counts them.
int TVencimientoCobro::EliminarMovimientos(TIBSQL& sql) {
  return EjecutarConClave(sql, "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='C' AND VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1");
}

// The parameter is named :MARCA and not :COBRADO because GuardarMarca binds that one name for both
// sides.
int TVencimientoCobro::GuardarCobrado(TIBSQL& sql) {
  return GuardarMarca(sql, "UPDATE VENCIMIENTOCOBRO SET COBRADO=:MARCA WHERE VENCIMIENTO_=:VENCIMIENTO_");
}

// The mark is set first, since the save writes what the object holds.
void TVencimientoCobro::MarcarSaldado(TIBSQL& sql) {
  SetCobrado('S');
  GuardarCobrado(sql);
}

// Purchase instalments ---------------------------------------------------------------

int TVencimientoPago::Consultar(TIBQuery& query) {
  query.Close();
  // Invoice and instalment each have a REFERENCIA, so the invoice's is renamed FACREF to keep the
  // two apart in the row. The series joins on SERIEFAC_ in this table.
  query.SetSQL(
      "SELECT VTO.VENCIMIENTO_, VTO.TIPO, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, VTO.REMESADO, "
      "VTO.TIPOPAGO, VTO.REMESA_, VTO.SERIE_, VTO.FACTURA_, CAST(F.FECHA AS DATE) AS FECHAFACTURA, VTO.NUMERO, "
      "VTO.TERCERO_, VTO.NOMTERCERO, VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, F.REFERENCIA AS FACREF, "
      "VTO.REFERENCIA, VTO.DEVUELTO, VTO.CID\n"
      "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURACOMPRA F ON VTO.SERIE_=F.SERIEFAC_ AND "
      "VTO.FACTURA_=F.FACTURA_\n"
      "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  return LeerConsulta(query, [&] {
    SetPagado(PrimeraLetra(query.FieldByName("COBRO_PAGO")));
    if (!query.FieldByName("FACTURA_").IsNull()) {
      TFacturaEntradaAlmacen& f = NuevaFacturaPropia();
      f.Datos().Fecha = query.FieldByName("FECHAFACTURA").AsDateTime();
      f.Datos().Numero = query.FieldByName("FACTURA_").AsInteger();
      f.GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
      f.SetReferencia(query.FieldByName("FACREF").AsString());
      LeerTerceroVista(f.GetProveedor(), query);
    }
    LeerTerceroVista(GetProveedor(), query);
  });
}

// The supplier's code is bound as text, unlike the customer's, which is an integer.
int TVencimientoPago::InsertarPropio(TIBSQL& sql) {
  sql.Close();
  sql.SetSQL(
      "INSERT INTO VENCIMIENTOPAGO (PROVEEDOR_, SERIE_,FACTURA_,NUMERO,VENCIMIENTO_,PAGADO) "
      "VALUES (:PROVEEDOR_,:SERIE_,:FACTURA_,:NUMERO,:VENCIMIENTO_,:PAGADO)");
  sql.ParamByName("PROVEEDOR_").SetAsString(GetProveedor().Datos().Proveedor);
  TFacturaEntradaAlmacen* f = GetFactura();
  EnteroONulo(sql.ParamByName("FACTURA_"), f != nullptr ? f->Datos().Numero : 0);
  EnteroONulo(sql.ParamByName("SERIE_"), f != nullptr ? f->GetSerie().Datos().Serie : 0);
  sql.ParamByName("NUMERO").SetAsInteger(Datos().Numero);
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  LetraONulo(sql.ParamByName("PAGADO"), GetPagado());
  return EjecutarSentencia(sql);
}

std::string TVencimientoPago::RechazoEliminar() const { return Rechazo("No se puede eliminar un vencimiento pagado ("); }

// As on the sales side, an instalment without an invoice is a caller's error and throws before the
// query is touched.
int TVencimientoPago::NuevoNumero(TIBQuery& query) {
  const TFacturaEntradaAlmacen* f = GetFactura();
  if (f == nullptr) throw std::logic_error("TVencimientoPago::NuevoNumero: el vencimiento no tiene factura");
  query.Close();
  query.SetSQL("SELECT numero FROM vencimientopago WHERE serie_=:serie_ AND factura_=:factura_ ORDER BY numero ASC");
  query.ParamByName("serie_").SetAsInteger(f->GetSerie().Datos().Serie);
  query.ParamByName("factura_").SetAsInteger(f->Datos().Numero);
  return PrimerNumero(query);
}

// TIPO_='P' limits the deletion to purchase movements; the sales side uses 'C'.
int TVencimientoPago::EliminarMovimientos(TIBSQL& sql) {
  return EjecutarConClave(sql, "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='P' AND VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1");
}

int TVencimientoPago::GuardarPagado(TIBSQL& sql) {
  return GuardarMarca(sql, "UPDATE VENCIMIENTOPAGO SET PAGADO=:MARCA WHERE VENCIMIENTO_=:VENCIMIENTO_");
}

// Same order as in the sales class: mark first, then save.
void TVencimientoPago::MarcarSaldado(TIBSQL& sql) {
  SetPagado('S');
  GuardarPagado(sql);
}
