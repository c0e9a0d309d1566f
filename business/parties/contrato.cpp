/*
 * Stores, loads and deletes a contract together with its lines, files and linked actions. The
 * declaration maps the row, with many columns reaching into the embedded customer, seller or type
 * objects, so a read leaves just codes there and TrasConsultar then loads the objects behind them.
 * The Tras… methods carry each operation on to the lines and files, using the contract number held
 * in Datos(). Linked actions are reached through RecorrerAcciones, which both the pruning after a
 * cancellation and the delete use.
 */
#include "business/parties/contrato.h"

#include <initializer_list>

#include "business/catalogue/articulo.h"
#include "business/catalogue/tipo_venta.h"
#include "business/core/ficheros.h"
#include "business/parties/cliente.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/text_helpers.h"

namespace {

// A sub-account column: its number when the contract has one, else NULL.
template <class FLeer, class FDar>
TRegistro<TContrato>& ColumnaSubcuenta(TRegistro<TContrato>& r, std::string columna, FLeer subcuenta, FDar nueva) {
  return r.Propia(
      std::move(columna), TTipoColumna::CodigoEntero,
      [nueva](TContrato& c, const TValorCampo& v) {
        // A NULL leaves the contract's sub-account as it was, which means none, because
        // LeerDeDataSet has removed it beforehand.
        if (!EsNulo(v)) nueva(c, static_cast<std::int32_t>(EnteroDeValor(v)));
      },
      [subcuenta](const TContrato& c) {
        const TSubcuenta* s = subcuenta(c);
        return s != nullptr ? TValorCampo(std::int64_t{s->Datos().Numero}) : TValorCampo();
      });
}

// The sale type's code and description, both NULL when the code is blank.
TValorCampo TipoVenta(const TContrato& c, bool descripcion) {
  const TDatosTipoVenta& t = c.GetTipoVenta().Datos();
  // The code alone decides for both columns: a code of spaces with a description still writes two
  // NULLs. Trim serves for the test only; the text is written as it stands.
  if (Trim(t.TipoVenta).empty()) return {};
  return descripcion ? t.DescTipoVenta : t.TipoVenta;
}

}  // namespace

const TRegistro<TContrato>& TContrato::Declaracion() {
  using D = TDatosContrato;
  static const auto d = [] {
    TRegistro<TContrato> r({.nombre = "Contrato", .codigoEntidad = "CONTRA"}, "CONTRATO");
    // Turns an accessor that gives a seller object into one that gives its code, so the seller and
    // both operators share one rule.
    auto vendedor = [](auto f) { return [f](auto& c) -> auto& { return f(c).DatosUsuario().Vendedor; }; };
    r.ClaveEntera("CONTRATO_", &D::Contrato)
        // The insert stores an empty type as NULL, the update as an empty text.
        .Texto("TIPO_", [](auto& c) -> auto& { return c.GetTipoContrato().Datos().Codigo; })
        .AlInsertar([](const TContrato& c) {
          const std::string& tipo = c.GetTipoContrato().Datos().Codigo;
          return tipo.empty() ? TValorCampo() : TValorCampo(tipo);
        })
        .CodigoEntero("CLIENTE_", [](auto& c) -> auto& { return c.GetCliente().Datos().Cliente; });
    // ColumnaSubcuenta is a free function, so the chain stops here and resumes on the register it
    // returns; the columns keep the order of these statements.
    ColumnaSubcuenta(r, "CLIENTE_SUBCTA_", [](const TContrato& c) { return c.GetSubcuenta(); },
                     [](TContrato& c, std::int32_t n) { c.NuevaSubcuenta(n); })
        .CodigoEntero("CLIORIGEN_", [](auto& c) -> auto& { return c.GetClienteOrigen().Datos().Cliente; });
    ColumnaSubcuenta(r, "CLIORIGEN_SUBCTA_", [](const TContrato& c) { return c.GetSubcuentaOrigen(); },
                     [](TContrato& c, std::int32_t n) { c.NuevaSubcuentaOrigen(n); })
        .Texto("VENDEDOR_", vendedor([](auto& c) -> auto& { return c.GetVendedor(); }))
        .Texto("OPERADOR1_", vendedor([](auto& c) -> auto& { return c.GetOperador1(); }))
        .Texto("OPERADOR2_", vendedor([](auto& c) -> auto& { return c.GetOperador2(); }))
        .FechaCero("FECHA_ALTA", &D::FechaAlta)
        .FechaCero("FECHA_BAJA", &D::FechaBaja)
        // The payment form's code as decimal text.
        .Propia(
            "FORMAPAGO_", TTipoColumna::Texto,
            [](TContrato& c, const TValorCampo& v) {
              // The text is converted and narrowed to 16 bits, so 32767 is the highest code that
              // survives. A NULL assigns nothing.
              if (!EsNulo(v)) c.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(EnteroDeValor(v));
            },
            [](const TContrato& c) { return TValorCampo(std::to_string(c.GetFormaPago().Datos().FormaPago)); })
        .Propia(
            "TIPOVENTA_", TTipoColumna::Texto,
            [](TContrato& c, const TValorCampo& v) { c.GetTipoVenta().Datos().TipoVenta = TextoDeValor(v); },
            [](const TContrato& c) { return TipoVenta(c, false); })
        .Propia(
            "DESCTIPOVENTA", TTipoColumna::Texto,
            [](TContrato& c, const TValorCampo& v) { c.GetTipoVenta().Datos().DescTipoVenta = TextoDeValor(v); },
            [](const TContrato& c) { return TipoVenta(c, true); })
        .FlagSN("FACTURAR_CLIORIGEN", &D::FacturarCliOrigen)
        .Texto("OBSERVACIONES", [](auto& c) -> auto& { return c.Observaciones(); })
        .FlagSN("FACTURA_UNICA", &D::FacturaUnica);
    return r;
  }();
  return d;
}

TContrato::TContrato()
    : FTipoContrato(std::make_unique<TTipoContrato>()),
      FCliente(std::make_unique<TCliente>()),
      FSubcuenta(std::make_unique<TSubcuenta>()),
      FClienteOrigen(std::make_unique<TCliente>()),
      FSubcuentaOrigen(std::make_unique<TSubcuenta>()),
      FVendedor(std::make_unique<TVendedor>()),
      FOperador1(std::make_unique<TVendedor>()),
      FOperador2(std::make_unique<TVendedor>()),
      FFormaPago(std::make_unique<TFormaPago>()),
      FTipoVenta(std::make_unique<TTipoVenta>()) {
  // The load, insert and update hooks use GetFicheros() without checking it, so the file list is
  // set up at construction.
  CrearFicheros("FICHERO_CONTRATO");
}

// Defined here because destroying the unique_ptr members needs their complete types, which the
// header only forward-declares.
TContrato::~TContrato() = default;

TSubcuenta& TContrato::NuevaSubcuenta(std::int32_t numero) {
  // A new object, not a changed number, so nothing of the previous sub-account remains. Pointers
  // obtained earlier from GetSubcuenta are no longer valid after this.
  FSubcuenta = std::make_unique<TSubcuenta>();
  FSubcuenta->Datos().Numero = numero;
  return *FSubcuenta;
}

TSubcuenta& TContrato::NuevaSubcuentaOrigen(std::int32_t numero) {
  FSubcuentaOrigen = std::make_unique<TSubcuenta>();
  FSubcuentaOrigen->Datos().Numero = numero;
  return *FSubcuentaOrigen;
}

void TContrato::QuitarSubcuentas() {
  FSubcuenta.reset();
  FSubcuentaOrigen.reset();
}

// The sale type is not in the list and keeps its values. Sub-accounts are removed instead of
// emptied, because a null pointer is what makes their columns write NULL.
void TContrato::TrasLimpiar() {
  for (TObjetoGestion* o : std::initializer_list<TObjetoGestion*>{FTipoContrato.get(), FCliente.get(),
                                                                  FClienteOrigen.get(), FFormaPago.get(),
                                                                  FVendedor.get(), FOperador1.get(), FOperador2.get()})
    o->Limpiar();
  QuitarSubcuentas();
  Datos().FechaAlta = RelojActual().Now();
  LimpiarLineas();
}

void TContrato::LeerDeDataSet(TIBCustomStatement& dataset) {
  // Needed when an object is loaded twice: NULL sub-account and payment form columns assign
  // nothing, so without this the previous contract's values would show through.
  Limpiar();
  TObjetoGestion::LeerDeDataSet(dataset);
}

TVariant TContrato::NuevoCodigo(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT CONTRATO_ FROM CONTRATO ORDER BY CONTRATO_ ASC");
  std::int32_t n = 1;
  // Relies on the ascending order. With 1, 2 and 4 stored, n becomes 2, then 3, and the walk stops
  // at 4 because it is above 3, giving 3. An empty table gives 1.
  for (query.Open(); !query.Eof() && n < kUltimoCodigo && query.Fields(0).AsInteger() <= n; query.Next()) ++n;
  query.Close();
  return TVariant(n);
}

int TContrato::CargarLineas(TIBQuery& query, std::int32_t contrato) {
  LimpiarLineas();
  // The state and article of each line are looked up while `query` is still walking the lines, so
  // they need a query of their own, in the same transaction.
  TIBQuery aux(query.Database(), query.Transaction());
  query.Close();
  query.SQL().SetText("SELECT * FROM CONTRATO_LINEA CL WHERE CL.CONTRATO_ = :contrato_ ORDER BY LINEA_ ASC");
  query.ParamByName("contrato_").SetAsInteger(contrato);
  for (query.Open(); !query.Eof(); query.Next()) {
    TLineaContrato& linea = FLineas.Agregar(std::make_unique<TLineaContrato>());
    linea.LeerDeDataSet(query);
    linea.GetEstado()->Consultar(aux);
    linea.GetArticulo()->Consultar(aux);
  }
  query.Close();
  return FLineas.GetCount();
}

void TContrato::GuardarLineas(TIBSQL& sql) {
  std::int32_t numero = 0;
  for (const auto& linea : FLineas) {
    linea->SetLinea(++numero);
    linea->SetContrato(Datos().Contrato);
    linea->Insertar(sql);
  }
}

int TContrato::EliminarLineas(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM CONTRATO_LINEA WHERE CONTRATO_ = :contrato_");
  sql.ParamByName("contrato_").SetAsInteger(Datos().Contrato);
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}

void TContrato::TrasConsultar(TIBQuery& query) {
  // The same query is reused for each load below, so the row's codes must already be in the
  // embedded objects. An empty or zero code is not looked up. Sub-accounts and the sale type are
  // not loaded here and keep just what the row gave.
  CargarLineas(query, Datos().Contrato);
  if (!FTipoContrato->Datos().Codigo.empty()) FTipoContrato->Consultar(query);
  for (TCliente* c : {FCliente.get(), FClienteOrigen.get()})
    if (c->Datos().Cliente != 0) c->Consultar(query);
  for (TVendedor* v : {FVendedor.get(), FOperador1.get(), FOperador2.get()})
    if (!v->DatosUsuario().Vendedor.empty()) v->Consultar(query);
  if (FFormaPago->Datos().FormaPago != 0) FFormaPago->Consultar(query);
  GetFicheros()->Cargar(query);
}

void TContrato::TrasInsertar(TIBSQL& sql) {
  GuardarLineas(sql);
  GetFicheros()->Guardar(sql);
}

void TContrato::TrasModificar(TIBSQL& sql) {
  EliminarLineas(sql);
  GuardarLineas(sql);
  GetFicheros()->GuardarCambios(sql);
  if (Datos().FechaBaja != 0) PodarAcciones(sql);
}

bool TContrato::CargarAccion(TAccion& accion, std::int32_t clave, TIBQuery& query) {
  // Clearing comes before the key is set, so that it cannot wipe the key Consultar searches by.
  accion.Limpiar();
  accion.Datos().Accion = clave;
  return accion.Consultar(query) > 0;
}

void TContrato::BorrarEvento(TAccion& accion, TIBSQL& sql) const {
  // With no function set, the calendar event is left alone and the callers go on to delete the
  // action.
  if (FBorradoCalendario) FBorradoCalendario(accion, sql);
}

template <class F>
void TContrato::RecorrerAcciones(TIBSQL& sql, F hacer) {
  // Two queries, because `enlaces` stays open on the links while `acciones` loads each action and
  // is then lent to `hacer` for its own searches. Links whose action is not found are skipped.
  TIBQuery enlaces(sql.Database(), sql.Transaction());
  TIBQuery acciones(sql.Database(), sql.Transaction());
  enlaces.SQL().SetText("SELECT ACCION_ FROM CONTRATO_ACCION WHERE CONTRATO_ = :CONTRATO_");
  enlaces.ParamByName("CONTRATO_").SetAsInteger(Datos().Contrato);
  for (enlaces.Open(); !enlaces.Eof(); enlaces.Next()) {
    TAccion accion;
    if (CargarAccion(accion, enlaces.Fields(0).AsInteger(), acciones)) hacer(accion, acciones);
  }
  enlaces.Close();
}

void TContrato::PodarAcciones(TIBSQL& sql) {
  RecorrerAcciones(sql, [&](TAccion& accion, TIBQuery& acciones) {
    // An action outside any periodic series is kept, even when it is planned to end after the
    // cancellation.
    if (accion.Datos().AccionPeriodica <= 0) return;
    for (std::int32_t clave : accion.ListarPeriodicas(acciones)) {
      TAccion periodica;
      // Strictly later, and TDateTime counts days with the time as a fraction: with a cancellation
      // at 45000, an action ending at 45000 stays and one ending at 45000.5, noon of that day, is
      // deleted.
      if (CargarAccion(periodica, clave, acciones) && periodica.Datos().FechaPrevistaFin > Datos().FechaBaja) {
        BorrarEvento(periodica, sql);
        periodica.Eliminar(sql);
      }
    }
  });
}

int TContrato::Eliminar(TIBSQL& sql) {
  EliminarLineas(sql);
  // Done before the contract's row is deleted, since the actions are found through the links that
  // carry its number.
  RecorrerAcciones(sql, [&](TAccion& accion, TIBQuery& acciones) {
    BorrarEvento(accion, sql);
    accion.Eliminar(sql);
    // Read from the loaded object, as the action's row has already been deleted by this point.
    if (accion.Datos().AccionPeriodica <= 0) return;
    for (std::int32_t clave : accion.ListarPeriodicas(acciones)) {
      TAccion periodica;
      CargarAccion(periodica, clave, acciones);
      BorrarEvento(periodica, sql);
    }
    // The loop above deletes just the calendar events, which need each action loaded; the rest of
    // the series then goes in this one call, which must follow it so the keys can still be listed.
    accion.EliminarOtrasPeriodicas(sql);
  });
  return TObjetoGestion::Eliminar(sql);
}
