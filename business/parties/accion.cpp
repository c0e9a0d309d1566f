/*
 * Maps CRM actions to CERM_ACCION and loads, inserts and partly updates them. Declaracion
 * describes the columns once, and the reads and the general insert work from it, while the series
 * and calendar methods write their own SQL. A load runs from Consultar through ConsultarEnCadena
 * to CargarRelacionados, which calls ConsultarEnCadena again for the parent, sharing one set of
 * visited keys. The parent exists in two forms, a bare number and an object built on demand, and
 * the methods that replace or clear it must treat both together.
 */
#include "business/parties/accion.h"

#include <exception>
#include <initializer_list>
#include <limits>

#include "business/core/ficheros.h"
#include "business/core/nuevo_codigo.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/parties/subcuenta.h"
#include "business/users/vendedor.h"

namespace {

// The contact of `lista` numbered `numero` copied into `contacto`; left as it is
// when the list has none.
template <class C, class L>
void CopiarContacto(C& contacto, const L& lista) {
  // The number already held in `contacto` is the search key, 0 meaning no contact; the first match
  // in the list wins.
  const std::int32_t numero = contacto.DatosContacto().NumeroCont;
  if (numero == 0) return;
  for (int i = 0; i < lista.GetCount(); ++i)
    if (lista.GetItem(i).DatosContacto().NumeroCont == numero) {
      contacto.Copiar(lista.GetItem(i));
      return;
    }
}

}  // namespace

const TRegistro<TAccion>& TAccion::Declaracion() {
  using D = TDatosAccion;
  // Built on the first call and shared by all actions from then on, so the accessors below must
  // work on whatever action they are given and keep no state.
  static const auto d = [] {
    TRegistro<TAccion> r({.nombre = "Acción", .codigoEntidad = "ACCION"}, "CERM_ACCION");
    r.ClaveEntera("ACCION_", &D::Accion)
        .Codigo("CANAL_", [](auto& a) -> auto& { return a.GetCanal().Datos().Codigo; })
        .Codigo("ESTADO_", [](auto& a) -> auto& { return a.GetEstado().Datos().Codigo; })
        .Codigo("EMPLEADO_ORIGEN_", [](auto& a) -> auto& { return a.EmpleadoOrigen().GetCodigo(); })
        .Codigo("EMPLEADO_DESTINO_", [](auto& a) -> auto& { return a.EmpleadoDestino().GetCodigo(); })
        .CodigoEntero("CLIENTE_", [](auto& a) -> auto& { return a.Cliente().Numero(); })
        .CodigoEntero("SUBCUENTA_", [](auto& a) -> auto& { return a.Subcuenta().GetCodigo(); })
        .Codigo("PROVEEDOR_", [](auto& a) -> auto& { return a.Proveedor().GetCodigo(); })
        .Propia(
            "ACCION_PADRE_", TTipoColumna::CodigoEntero,
            [](TAccion& a, const TValorCampo& v) {
              // A null leaves the parent untouched, so a reused action relies on the clearing that
              // LeerDeDataSet does first.
              if (EsNulo(v)) return;
              // A parent object built earlier has to go, because NumeroAccionPadre prefers it and
              // would go on reporting the old key.
              a.FAccionPadre.reset();
              a.FNumeroPadre = static_cast<std::int32_t>(EnteroDeValor(v));
            },
            [](const TAccion& a) {
              const std::optional<std::int32_t> padre = a.NumeroAccionPadre();
              // Only a positive key is stored: 7 is written as 7, while 0, the unset key -1 and no
              // parent at all become NULL.
              return padre.value_or(0) > 0 ? TValorCampo(std::int64_t{*padre}) : TValorCampo();
            })
        .Entero("ACCION_PERIODICA_", &D::AccionPeriodica)
        .Texto("ASUNTO", &D::Asunto)
        .Texto("DESCRIPCION", &D::Descripcion)
        .Texto("RESULTADO", &D::Resultado)
        .Texto("OBSERVACIONES", &D::Observaciones)
        // One column for both contacts; read after CLIENTE_ and PROVEEDOR_, which
        // say whose contact it is.
        .Propia(
            "CONTACTO_", TTipoColumna::CodigoEntero,
            [](TAccion& a, const TValorCampo& v) {
              if (EsNulo(v)) return;
              const auto numero = static_cast<std::int32_t>(EnteroDeValor(v));
              // The column does not say whose contact it holds, so each party that is set receives
              // the number.
              if (a.Cliente().Numero() != 0) a.ContactoCliente().GetCodigo() = numero;
              if (!a.Proveedor().GetCodigo().empty()) a.ContactoProveedor().GetCodigo() = numero;
            },
            [](const TAccion& a) {
              const std::int32_t cliente = a.ContactoCliente().GetCodigo();
              const std::int32_t proveedor = a.ContactoProveedor().GetCodigo();
              // A customer without a contact does not block the supplier's: customer 5 with
              // contact 0 and a supplier with contact 3 store 3.
              if (a.Cliente().Numero() != 0 && cliente != 0) return TValorCampo(std::int64_t{cliente});
              if (!a.Proveedor().GetCodigo().empty() && proveedor != 0)
                return TValorCampo(std::int64_t{proveedor});
              return TValorCampo();
            })
        .FechaHora("FECHA_ALTA", &D::FechaAlta)
        .FechaHora("FECHA_BAJA", &D::FechaBaja)
        .FechaHora("FECHA_PREVISTA_INI", &D::FechaPrevistaIni)
        .FechaHora("FECHA_PREVISTA_FIN", &D::FechaPrevistaFin)
        .FechaHora("FECHA_RESOL", &D::FechaResol)
        .Entero("DURACION_RESOL", &D::DuracionResol)
        .Letra("MEDIDA_RESOL", &D::MedidaResol)
        .Texto("ACCION_PERIODICA_RESUMEN", &D::AccionPeriodicaResumen)
        .Texto("GOOCAL_EVENTID", [](auto& a) -> auto& { return a.Evento().EventId; })
        .Entero("GOOCAL_EVENTSEQUENCE", [](auto& a) -> auto& { return a.Evento().EventSequence; })
        .Texto("GOOCAL_EVENTCALENDARID", [](auto& a) -> auto& { return a.Evento().EventCalendarId; })
        .Texto("GOOCAL_EVENTRECURRINGID", [](auto& a) -> auto& { return a.Evento().EventRecurringId; })
        .FlagSN("VALIDADO", &D::Validado)
        .FechaHoraCero("TIMEUPDATE", [](auto& a) -> auto& { return a.Evento().TimeUpdate; })
        .CodigoEntero("POSIBLE_CLIENTE_", [](auto& a) -> auto& { return a.PosibleCliente().GetCodigo(); })
        .Codigo("POSIBLE_PROVEEDOR_", [](auto& a) -> auto& { return a.PosibleProveedor().GetCodigo(); });
    return r;
  }();
  return d;
}

// These accessors return references into the record's own data, so the code can be assigned
// through them as well as read; the header passes them to TReferencia as template arguments.
std::string& accion_detail::CodigoVendedor(TVendedor& vendedor) { return vendedor.DatosUsuario().Vendedor; }
std::string& accion_detail::CodigoProveedor(TProveedor& proveedor) { return proveedor.Datos().Proveedor; }
std::int32_t& accion_detail::NumeroContacto(TContactoCliente& contacto) { return contacto.DatosContacto().NumeroCont; }
std::int32_t& accion_detail::NumeroContactoProveedor(TContactoProveedor& contacto) {
  return contacto.DatosContacto().NumeroCont;
}
std::int32_t& accion_detail::NumeroSubcuenta(TSubcuenta& subcuenta) { return subcuenta.Datos().Numero; }
std::int32_t& accion_detail::NumeroPosibleCliente(TPosibleCliente& posible) { return posible.Datos().PosibleCliente; }
std::string& accion_detail::CodigoPosibleProveedor(TPosibleProveedor& posible) {
  return posible.Datos().PosibleProveedor;
}

TAccion::TAccion() {
  // Needed before any load or save, since CargarRelacionados, TrasInsertar and TrasModificar use
  // the result of GetFicheros without a check.
  CrearFicheros("FICHERO_ACCION");
}

TAccion::~TAccion() = default;

TVendedor& TAccion::GetEmpleadoOrigen() const { return FEmpleadoOrigen.Get(); }
TVendedor& TAccion::GetEmpleadoDestino() const { return FEmpleadoDestino.Get(); }
TProveedor& TAccion::GetProveedor() const { return FProveedor.Get(); }
TCliente& TAccion::GetCliente() const { return FCliente.Get(); }
TContactoCliente& TAccion::GetContactoCliente() const { return FContactoCliente.Get(); }
TContactoProveedor& TAccion::GetContactoProveedor() const { return FContactoProveedor.Get(); }
TSubcuenta& TAccion::GetSubcuenta() const { return FSubcuenta.Get(); }
TPosibleCliente& TAccion::GetPosibleCliente() const { return FPosibleCliente.Get(); }
TPosibleProveedor& TAccion::GetPosibleProveedor() const { return FPosibleProveedor.Get(); }

void TAccion::TrasLimpiar() {
  FCanal.Limpiar();
  FEstado.Limpiar();
  FEmpleadoDestino.Limpiar();
  FEmpleadoOrigen.Limpiar();
  FProveedor.Limpiar();
  FCliente.Limpiar();
  FSubcuenta.Limpiar();
  FContactoCliente.Limpiar();
  FContactoProveedor.Limpiar();
  // A prospect that cannot clear itself leaves the action usable.
  try {
    FPosibleProveedor.Limpiar();
  } catch (const std::exception&) {
  }
  // A separate block, so that a failure in the supplier prospect does not skip the customer
  // prospect; either way the parent is still cleared below.
  try {
    FPosibleCliente.Limpiar();
  } catch (const std::exception&) {
  }
  // Both forms must be dropped: a leftover number would let GetAccionPadre rebuild the old parent,
  // and a leftover object would be returned as it is.
  FAccionPadre.reset();
  FNumeroPadre.reset();
}

// Building the parent reads nothing: it gets its key only, and CargarRelacionados loads it. The
// pointer stays owned by this action and dies when the parent is replaced or cleared.
TAccion* TAccion::GetAccionPadre() const {
  if (!FAccionPadre && FNumeroPadre) {
    FAccionPadre = std::make_unique<TAccion>();
    FAccionPadre->Datos().Accion = *FNumeroPadre;
  }
  return FAccionPadre.get();
}

TAccion& TAccion::SetAccionPadre(std::int32_t accion) {
  FNumeroPadre = accion;
  // The old object is released first because GetAccionPadre builds only when none is held; with
  // the number just set, its result cannot be null.
  FAccionPadre.reset();
  return *GetAccionPadre();
}

std::optional<std::int32_t> TAccion::NumeroAccionPadre() const {
  // The built object goes first, since its key may have been changed through the pointer
  // GetAccionPadre hands out.
  if (FAccionPadre) return FAccionPadre->Datos().Accion;
  return FNumeroPadre;
}

void TAccion::LeerDeDataSet(TIBCustomStatement& dataset) {
  // ACCION_PADRE_ and CONTACTO_ ignore nulls when read, so without this a row lacking them would
  // keep the values of the row read before.
  Limpiar();
  TObjetoGestion::LeerDeDataSet(dataset);
}

int TAccion::Consultar(TIBQuery& query) {
  // Each outer call starts with an empty chain; the set lives only for this load, and parents
  // receive it by reference.
  std::set<std::int32_t> cadena;
  return ConsultarEnCadena(query, cadena);
}

int TAccion::ConsultarEnCadena(TIBQuery& query, std::set<std::int32_t>& cadena) {
  query.Close();
  query.SQL().SetText(Declaracion().SqlConsultar());
  Declaracion().Enlazar(*this, query);
  const int encontrados = LeerPrimeraFila(query);
  if (encontrados > 0) {
    // The key is noted before the parent is followed, which ends cycles. With 5 pointing to 8 and
    // 8 back to 5, loading 5 notes 5, loads 8 and notes it, then finds 5 in the set and leaves
    // that last parent with its key alone.
    cadena.insert(Datos().Accion);
    CargarRelacionados(query, cadena);
    MarcarCargado();
  }
  return encontrados;
}

// The order matters: the customer comes before the subaccount, which takes its number, and both
// parties come before their contacts, which are searched in the parties' lists. One query serves
// every read in turn, so no step may count on a result set left open by an earlier one.
void TAccion::CargarRelacionados(TIBQuery& query, std::set<std::int32_t>& cadena) {
  if (!FCanal.Datos().Codigo.empty()) FCanal.Consultar(query);
  if (!FEstado.Datos().Codigo.empty()) FEstado.Consultar(query);
  if (!FEmpleadoOrigen.GetCodigo().empty()) GetEmpleadoOrigen().Consultar(query);
  if (!FEmpleadoDestino.GetCodigo().empty()) GetEmpleadoDestino().Consultar(query);
  // Read from the reference, so an action without a customer does not build one just to find that
  // out.
  const std::int32_t cliente = FCliente.Numero();
  if (cliente != 0) GetCliente().Consultar(query);
  if (FSubcuenta.GetCodigo() != 0) {
    GetSubcuenta().NumeroCliente() = cliente;
    GetSubcuenta().Consultar(query);
  }
  if (!FProveedor.GetCodigo().empty()) GetProveedor().Consultar(query);
  // A contact's number names one of the loaded party's contacts.
  if (FCliente.Construido() && FContactoCliente.GetCodigo() != 0)
    CopiarContacto(GetContactoCliente(), GetCliente().Contactos());
  // GetProveedor would build a supplier merely to search it, hence the check. A number that
  // matches none of its contacts stays as the only thing the contact holds.
  if (FProveedor.Construido() && FContactoProveedor.GetCodigo() != 0)
    CopiarContacto(GetContactoProveedor(), GetProveedor().Contactos());
  if (FPosibleCliente.GetCodigo() != 0) GetPosibleCliente().Consultar(query);
  if (!FPosibleProveedor.GetCodigo().empty()) GetPosibleProveedor().Consultar(query);
  // A parent already met on the way (a cycle in the stored data) keeps its key only.
  if (TAccion* padre = GetAccionPadre(); padre && padre->Datos().Accion > 0 && !cadena.contains(padre->Datos().Accion))
    padre->ConsultarEnCadena(query, cadena);
  GetFicheros()->Cargar(query);
}

int TAccion::Insertar(TIBSQL& sql) {
  // The search for a free number runs in the same transaction as the insert, so it also sees rows
  // that transaction has not committed yet.
  TIBQuery query(sql.Database(), sql.Transaction());
  int filas = 0;
  InsertarConNumeroLibre(sql, Identidad(), NuevoCodigo(query).AsInteger(), std::numeric_limits<std::int32_t>::max(),
                         [&](std::int32_t numero) {
                           // This may run more than once, as a number found taken leads to another
                           // attempt; the key is therefore set anew each time, and `filas` keeps
                           // the result of the last insert. The qualified call reaches the base
                           // insert instead of recursing into this method.
                           Datos().Accion = numero;
                           filas = TObjetoGestion::Insertar(sql);
                         });
  return filas;
}

void TAccion::TrasInsertar(TIBSQL& sql) { GetFicheros()->Guardar(sql); }

void TAccion::TrasModificar(TIBSQL& sql) { GetFicheros()->GuardarCambios(sql); }

int TAccion::EliminarOtrasPeriodicas(TIBSQL& sql) {
  // Without this guard, an action outside any series would delete the other actions stored with
  // the same 0. With series 12 made of 30, 31 and 32, a call on 31 deletes 30 and 32 and returns
  // 2.
  if (Datos().AccionPeriodica <= 0) return 0;
  sql.Close();
  sql.SQL().SetText("DELETE FROM CERM_ACCION WHERE ACCION_PERIODICA_ = :ACCION_PERIODICA_ AND ACCION_ <> :ACCION_");
  sql.ParamByName("ACCION_PERIODICA_").SetAsInteger(Datos().AccionPeriodica);
  sql.ParamByName("ACCION_").SetAsInteger(Datos().Accion);
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}

// The keys are gathered and the query closed before returning, so the caller can reuse the query
// while walking the list. No order is requested, so none may be assumed.
std::vector<std::int32_t> TAccion::ListarPeriodicas(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText("SELECT ACCION_ FROM CERM_ACCION WHERE ACCION_PERIODICA_ = :ACCION_PERIODICA_");
  query.ParamByName("ACCION_PERIODICA_").SetAsInteger(Datos().AccionPeriodica);
  std::vector<std::int32_t> acciones;
  for (query.Open(); !query.Eof(); query.Next()) acciones.push_back(query.Fields(0).AsInteger());
  query.Close();
  return acciones;
}

// The values come from FEvento, so the caller fills Evento() first. Pending changes in the other
// fields are not written, and 0 comes back when no row has this key.
int TAccion::GuardarEventoGoogle(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "UPDATE CERM_ACCION SET GOOCAL_EVENTID = :GOOCAL_EVENTID, GOOCAL_EVENTSEQUENCE = :GOOCAL_EVENTSEQUENCE, "
      "GOOCAL_EVENTCALENDARID = :GOOCAL_EVENTCALENDARID, GOOCAL_EVENTRECURRINGID = :GOOCAL_EVENTRECURRINGID "
      "WHERE ACCION_ = :ACCION_");
  sql.ParamByName("GOOCAL_EVENTID").SetAsString(FEvento.EventId);
  sql.ParamByName("GOOCAL_EVENTSEQUENCE").SetAsInteger(FEvento.EventSequence);
  sql.ParamByName("GOOCAL_EVENTCALENDARID").SetAsString(FEvento.EventCalendarId);
  sql.ParamByName("GOOCAL_EVENTRECURRINGID").SetAsString(FEvento.EventRecurringId);
  sql.ParamByName("ACCION_").SetAsInteger(Datos().Accion);
  const int filas = EjecutarSentencia(sql);
  MarcarCargado();
  return filas;
}

int TAccion::GuardarValidado(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("UPDATE CERM_ACCION SET VALIDADO = :VALIDADO, TIMEUPDATE = :TIMEUPDATE WHERE ACCION_ = :ACCION_");
  sql.ParamByName("VALIDADO").SetAsString(Datos().Validado ? "S" : "N");
  // The time is not taken here: the caller must have set it in Evento() beforehand, or the
  // previous value is written again.
  sql.ParamByName("TIMEUPDATE").SetAsDateTime(FEvento.TimeUpdate);
  sql.ParamByName("ACCION_").SetAsInteger(Datos().Accion);
  const int filas = EjecutarSentencia(sql);
  MarcarCargado();
  return filas;
}
