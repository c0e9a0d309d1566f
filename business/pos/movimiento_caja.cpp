/*
 * Stores, reads, changes, deletes and clears a till movement together with its payment rows. The
 * declared columns give the insert and update texts, and several take their value from the shift
 * and register reached through the owning collection, so that collection must be set before the
 * movement is saved or queried. A read fills the row's own fields first and then the concept and
 * customer from the same joined row. On writing, the movement's row goes first and the payments
 * after it, because they are keyed by its series and number.
 */
#include "business/pos/movimiento_caja.h"

#include <stdexcept>

#include "business/documents/caja.h"
#include "business/documents/conjunto_movimientos_caja.h"
#include "business/documents/numeracion.h"
#include "business/documents/tabla_importes_fp.h"
#include "business/documents/turno.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "platform/rtl/clock.h"

namespace {

using TC = TTipoColumna;

// The key is read from the movement at the moment of the call, so an insert must have numbered the
// movement before its payments are written.
TTablaImportesFP TablaFormasPago(const TMovimientoCaja& m) {
  return {"MOVIMIENTOCAJA_FP", "MOVIMIENTO_", m.GetSerie(), m.Datos().Movimiento};
}

// The update matches the movement in its shift and register, not only in its
// series.
const std::string& SqlModificar() {
  // Built once, on first use: the text depends on the declaration alone, and the values are bound
  // for each call.
  static const std::string texto = TMovimientoCaja::Declaracion().TextoModificar(
      kVariantePrincipal, {"CAJA_", "TURNO_", "ALMACEN_", "SERIE_", "FECHA_APERTURA_", "MOVIMIENTO_"});
  return texto;
}

// Puts back the new, modified and loaded flags when it goes: clearing and
// reading a movement leave them.
class TFlagsGuardados {
 public:
  // Copies the three flags on entry but keeps only a reference to the object, which must therefore
  // outlive the guard.
  explicit TFlagsGuardados(TObjetoGestion& o)
      : FObjeto(o), FNuevo(o.GetNuevo()), FModificado(o.GetModificado()), FCargado(o.GetCargado()) {}
  // Runs on an exception too, so a read that fails half-way also leaves the flags as they were.
  ~TFlagsGuardados() {
    FObjeto.SetNuevo(FNuevo);
    FObjeto.SetModificado(FModificado);
    FObjeto.SetCargado(FCargado);
  }
  // A copy would put the flags back a second time, at a later moment and perhaps over newer
  // values.
  TFlagsGuardados(const TFlagsGuardados&) = delete;
  TFlagsGuardados& operator=(const TFlagsGuardados&) = delete;

 private:
  TObjetoGestion& FObjeto;
  bool FNuevo, FModificado, FCargado;
};

}  // namespace

// The Calculada columns take their value from the shift, register, concept, customer or payments
// instead of a field of the data struct, so a change to those objects reaches the row without
// being copied here first.
const TRegistro<TMovimientoCaja>& TMovimientoCaja::Declaracion() {
  using D = TDatosMovimientoCaja;
  using M = TMovimientoCaja;
  // Turns a member of the coin and note count into the accessor a column takes. The generic
  // parameter lets the same lambda serve a const movement and a mutable one.
  const auto cuenta = [](std::int32_t TDatosRecuento::*c) {
    return [c](auto& m) -> auto& { return m.GetRecuento().Datos().*c; };
  };
  static const auto d =
      TRegistro<M>({.nombre = "Movimiento de caja", .codigoEntidad = "MOVCAJA"}, "MOVIMIENTOCAJA")
          .Calculada("CAJA_", TC::Entero, [](const M& m) { return m.Caja().Datos().Caja; })
          .Calculada("TURNO_", TC::Entero, [](const M& m) { return m.GetTurno().GetTurno(); })
          .Calculada("ALMACEN_", TC::Texto, [](const M& m) { return m.Caja().GetAlmacen().Datos().Almacen; })
          .ClaveEntera("SERIE_", [](auto& m) -> auto& { return m.Caja().GetSerie().Datos().Serie; })
          .SoloEscritura()
          .Calculada("FECHA_APERTURA_", TC::FechaHora, [](const M& m) { return m.GetTurno().GetFechaApertura(); })
          .ClaveEntera("MOVIMIENTO_", &D::Movimiento)
          .FechaHora("FECHAHORA", &D::FechaHora)
          // Read with the concept's own columns (TrasLeer).
          .Calculada("CONCEPTO_", TC::Entero, [](const M& m) { return m.FConcepto.Datos().Concepto; })
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Texto("REFERENCIA", &D::Referencia)
          .Doble("IMPORTE", &D::Importe)
          .Doble("CONTADO", &D::Contado)
          .Doble("TARJETA", &D::Tarjeta)
          .Calculada("OTRASFP", TC::Doble, [](const M& m) { return m.FFormasPago.GetTotal(); })
          .Constante("SINCRONIZADO", "'N'")
          .Texto("CTACONTABLE", &D::CtaContable)
          .FlagSN("CONTABILIZADO", &D::Contabilizado)
          // Read by TrasLeer: a row without a customer keeps the movement's.
          .Calculada("CLIENTE_", TC::Entero,
                     [](const M& m) {
                       // Without a customer the value is empty, not 0, so the row does not point
                       // at a customer numbered 0.
                       return m.FCliente ? TValorCampo(std::int64_t{m.FCliente->Datos().Cliente}) : TValorCampo();
                     })
          .Texto("TPVPC_CECABANK", &D::TpvpcCecabank).Opcional()
          .Texto("TPVPC_REDSYS", &D::TpvpcRedsys).Opcional()
          .Entero("CANT001C", cuenta(&TDatosRecuento::Cant001C))
          .Entero("CANT002C", cuenta(&TDatosRecuento::Cant002C))
          .Entero("CANT005C", cuenta(&TDatosRecuento::Cant005C))
          .Entero("CANT010C", cuenta(&TDatosRecuento::Cant010C))
          .Entero("CANT020C", cuenta(&TDatosRecuento::Cant020C))
          .Entero("CANT050C", cuenta(&TDatosRecuento::Cant050C))
          .Entero("CANT001E", cuenta(&TDatosRecuento::Cant001E))
          .Entero("CANT002E", cuenta(&TDatosRecuento::Cant002E))
          .Entero("CANT005E", cuenta(&TDatosRecuento::Cant005E))
          .Entero("CANT010E", cuenta(&TDatosRecuento::Cant010E))
          .Entero("CANT020E", cuenta(&TDatosRecuento::Cant020E))
          .Entero("CANT050E", cuenta(&TDatosRecuento::Cant050E))
          .Entero("CANT100E", cuenta(&TDatosRecuento::Cant100E))
          .Entero("CANT200E", cuenta(&TDatosRecuento::Cant200E))
          .Entero("CANT500E", cuenta(&TDatosRecuento::Cant500E));
  return d;
}

// Defined here, where the movement is a complete type, so that code holding one through this
// deleter needs only a forward declaration.
void TLiberarMovimientoCaja::operator()(TMovimientoCaja* movimiento) const { delete movimiento; }

// The collection is only pointed at and is not freed with the movement. The date starts at the
// current time, as it does again after a clear.
TMovimientoCaja::TMovimientoCaja(TConjuntoMovimientosCaja* conjunto) : FConjunto(conjunto) {
  Datos().FechaHora = RelojActual().Now();
}

// Releases the receivable movements and the due dates made for them while both lists still exist,
// rather than leaving it to the order in which members are destroyed.
TMovimientoCaja::~TMovimientoCaja() { LimpiarMovimientosCartera(); }

// A movement outside a collection and one whose collection has no shift end in the same exception,
// so callers can use the reference without a check.
TTurno& TMovimientoCaja::GetTurno() const {
  TTurno* turno = FConjunto != nullptr ? FConjunto->GetTurno() : nullptr;
  if (turno == nullptr) throw std::runtime_error("El movimiento de caja no pertenece a ningún turno");
  return *turno;
}

TCaja& TMovimientoCaja::Caja() const { return GetTurno().GetCaja(); }

std::int32_t TMovimientoCaja::GetSerie() const { return Caja().GetSerie().Datos().Serie; }

// A null or unassigned code becomes 0, not the -1 that a new movement starts with.
void TMovimientoCaja::SetCodigo(const TVariant& codigo) {
  Datos().Movimiento = codigo.IsNull() || codigo.IsUnassigned() ? 0 : static_cast<std::int32_t>(codigo.AsInt64());
}

const std::string& TMovimientoCaja::ColumnaCursor() const {
  static const std::string columna = "MOVIMIENTO_";
  return columna;
}

// Takes ownership and frees the customer held before; an empty pointer leaves the movement without
// one.
void TMovimientoCaja::SetCliente(std::unique_ptr<TCliente> cliente) { FCliente = std::move(cliente); }

void TMovimientoCaja::Limpiar() {
  // Declared before the clear so that the flags are put back last, after whatever the base and
  // TrasLimpiar did to them.
  const TFlagsGuardados flags(*this);
  // The two amounts are copied out because the base clear resets the data: a movement with 50 in
  // Contado and 20 in Tarjeta still has both afterwards, while Importe is gone.
  const double contado = Datos().Contado, tarjeta = Datos().Tarjeta;
  TObjetoDeclarado::Limpiar();
  Datos().Contado = contado;
  Datos().Tarjeta = tarjeta;
}

void TMovimientoCaja::TrasLimpiar() {
  Datos().FechaHora = RelojActual().Now();
  FConcepto.Limpiar();
  LimpiarMovimientosCartera();
  FRecuento.Limpiar();
  FFormasPago.Limpiar();
}

// A gap is filled before the sequence grows: with 1, 2 and 4 used in the series, the result is 3.
TVariant TMovimientoCaja::NuevoCodigo(TIBQuery& query) {
  return TVariant(PrimerNumeroLibre(query, TBusquedaNumero{.tabla = "MOVIMIENTOCAJA",
                                                           .columnaNumero = "MOVIMIENTO_",
                                                           .columnaSerie = "SERIE_",
                                                           .serie = GetSerie(),
                                                           .tipo = std::nullopt,
                                                           .suelo = 1}));
}

void TMovimientoCaja::LeerDeDataSet(TIBCustomStatement& dataset) {
  const TFlagsGuardados flags(*this);
  TObjetoDeclarado::LeerDeDataSet(dataset);
}

// Needs a row that also carries the concept's columns and, when CLIENTE_ has a value, NIF and
// NOMBRE, as the joins in Consultar provide.
void TMovimientoCaja::TrasLeer(TIBCustomStatement& dataset) {
  FConcepto.LeerDeDataSet(dataset);
  Datos().TipoMovimiento = FConcepto.Datos().TipoMovimiento;
  if (dataset.FieldByName("CLIENTE_").IsNull()) return;
  // The customer is completed aside and moved in at the end, so a missing column raises while the
  // former customer is still in place.
  auto cliente = std::make_unique<TCliente>();
  cliente->Datos().Cliente = dataset.FieldByName("CLIENTE_").AsInteger();
  cliente->Datos().Nif = dataset.FieldByName("NIF").AsString();
  cliente->Datos().Nombre = dataset.FieldByName("NOMBRE").AsString();
  FCliente = std::move(cliente);
}

int TMovimientoCaja::Consultar(TIBQuery& query) {
  // Asked for before the query is touched: a movement without a shift raises here and leaves the
  // caller's query as it was.
  const std::int32_t serie = GetSerie();
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM MOVIMIENTOCAJA M \n"
      "JOIN CONCEPTOMOVIMIENTOCAJA CM ON (M.CONCEPTO_=CM.CONCEPTO_) LEFT JOIN CLIENTE C ON C.CLIENTE_=M.CLIENTE_ \n"
      "WHERE M.SERIE_=:SERIE_ AND M.MOVIMIENTO_=:MOVIMIENTO_");
  query.ParamByName("SERIE_").SetAsInteger(serie);
  query.ParamByName("MOVIMIENTO_").SetAsInteger(Datos().Movimiento);
  query.Open();
  int encontrados = 0;
  if (!query.IsEmpty()) {
    query.First();
    LeerDeDataSet(query);
    encontrados = 1;
  }
  // The two loads below reuse this query object, so it is closed first.
  query.Close();
  CargarMovimientosCartera(query, serie);
  CargarFormasPago(query);
  return encontrados;
}

int TMovimientoCaja::Insertar(TIBSQL& sql) {
  TSerie& serie = Caja().GetSerie();
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    // The number must be set before the insert, since the row, the receivable movements and the
    // payments all use it as key. It stays on the movement if a later step raises.
    Datos().Movimiento = NumerarDocumento(serie, TClaseNumeracion::MovimientoCaja, query, sql);
  }
  const int filas = Ejecutar(sql, Declaracion().SqlInsertar(), true);
  InsertarMovimientosCartera(sql);
  InsertarFormasPago(sql);
  // Reached only when all the rows are written; an exception before it leaves the movement
  // unmarked.
  MarcarGuardado();
  return filas;
}

int TMovimientoCaja::Modificar(TIBSQL& sql) {
  // Called for its exception alone, so that a movement without a shift stops before anything is
  // written.
  GetTurno();
  ExigirLecturaCompleta();
  const int filas = Ejecutar(sql, SqlModificar());
  // Not in this shift and register: its payments are not this movement's to rewrite.
  if (filas == 0) return 0;
  // Deleting and inserting again makes the rows match the list in memory, including payments that
  // were removed from it, without comparing the two.
  EliminarFormasPago(sql);
  InsertarFormasPago(sql);
  MarcarCargado();
  return filas;
}

int TMovimientoCaja::Eliminar(TIBSQL& sql) {
  const std::int32_t serie = GetSerie();
  TIBQuery query(sql.Database(), sql.Transaction());
  // One row is enough to refuse the delete, so the search stops at the first.
  query.SQL().SetText(
      "SELECT FIRST 1 1 FROM MOVIMIENTOCARTERA WHERE SERIE_MOV_=:SERIE_ AND MOVIMIENTOCAJA_=:MOVIMIENTO_");
  query.ParamByName("SERIE_").SetAsInteger(serie);
  query.ParamByName("MOVIMIENTO_").SetAsInteger(Datos().Movimiento);
  query.Open();
  const bool cobros = !query.IsEmpty();
  query.Close();
  // Collections pointing at nothing would be left behind.
  if (cobros) throw std::runtime_error("El movimiento de caja tiene cobros asociados y no se puede eliminar");
  return TObjetoDeclarado::Eliminar(sql);
}

// The payments go by series and number, which the movement still holds at this point.
void TMovimientoCaja::TrasEliminar(TIBSQL& sql) { EliminarFormasPago(sql); }

int TMovimientoCaja::CargarFormasPago(TIBQuery& query) {
  return CargarImportesFP(FFormasPago, query, TablaFormasPago(*this));
}

int TMovimientoCaja::InsertarFormasPago(TIBSQL& sql) {
  return InsertarImportesFP(FFormasPago, sql, TablaFormasPago(*this));
}

int TMovimientoCaja::EliminarFormasPago(TIBSQL& sql) { return EliminarImportesFP(sql, TablaFormasPago(*this)); }
