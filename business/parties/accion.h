// TAccion: one entry of the CRM log (table CERM_ACCION, integer key ACCION_):
// something an employee (the origin) addresses to another (the destination)
// about a customer, a supplier or a prospect of either kind, through a channel,
// in a state, with a planned start and end and a resolution. Actions may form a
// periodic series (ACCION_PERIODICA_) and point to a parent action; they carry
// attached files (FICHERO_ACCION) and, once pushed to the destination
// employee's calendar, the identifiers of its event.
//
// Writing: foreign keys that are not set are NULL; CONTACTO_ is the customer
// contact's number when the customer is set, else the supplier contact's when
// the supplier is set, else NULL; dates whose day part is 0 are NULL; texts are
// written as held. The insert always takes the first free key from 1. The
// records an action names (but its channel and state) are held by their codes
// and built when first asked for. Reading clears the action first and sets their
// codes; the load then loads every related record that is set, the parent chain (each action of the chain once: a parent met before on
// the way keeps its key only) and the attached files. The update rewrites the
// attached files only when their set changed since it was loaded. Database
// errors reach the caller; nothing commits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "business/core/objeto_declarado.h"
#include "business/core/referencia.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/referencia_cliente.h"
#include "platform/rtl/datetime.h"

class TCliente;
class TContactoCliente;
class TContactoProveedor;
class TPosibleCliente;
class TPosibleProveedor;
class TProveedor;
class TSubcuenta;
class TVendedor;

// The codes by which an action holds the records it names.
namespace accion_detail {
std::string& CodigoVendedor(TVendedor& vendedor);
std::string& CodigoProveedor(TProveedor& proveedor);
std::int32_t& NumeroContacto(TContactoCliente& contacto);
std::int32_t& NumeroContactoProveedor(TContactoProveedor& contacto);
std::int32_t& NumeroSubcuenta(TSubcuenta& subcuenta);
std::int32_t& NumeroPosibleCliente(TPosibleCliente& posible);
std::string& CodigoPosibleProveedor(TPosibleProveedor& posible);
}  // namespace accion_detail

struct TDatosAccion {
  std::int32_t Accion = -1;
  std::int32_t AccionPeriodica = 0;  // 0 or less: no series
  std::string Asunto;
  std::string Descripcion;
  std::string Resultado;
  std::string Observaciones;
  TDateTime FechaAlta = 0;
  TDateTime FechaBaja = 0;
  TDateTime FechaPrevistaIni = 0;
  TDateTime FechaPrevistaFin = 0;
  TDateTime FechaResol = 0;
  std::int32_t DuracionResol = 0;
  char MedidaResol = 'S';  // unit of DURACION_RESOL; NUL is stored as NULL
  std::string AccionPeriodicaResumen;
  bool Validado = false;
};

// What Limpiar keeps: the calendar event that mirrors the action and the time
// of the last change, which its caller sets.
struct TEventoAccion {
  std::string EventId;
  std::string EventRecurringId;
  std::string EventCalendarId;
  std::int32_t EventSequence = 0;
  TDateTime TimeUpdate = 0;
};

class TAccion;

// Deletes an action's calendar event (and clears its identifiers in the row,
// with the statement) before the action is deleted; the service supplies it.
// It never fails its caller.
using TBorradoCalendario = std::function<void(TAccion&, TIBSQL&)>;

class TAccion : public TObjetoDeclarado<TAccion, TDatosAccion> {
 public:
  using TRefVendedor = TReferencia<TVendedor, &accion_detail::CodigoVendedor>;
  using TRefProveedor = TReferencia<TProveedor, &accion_detail::CodigoProveedor>;
  using TRefContactoCliente = TReferencia<TContactoCliente, &accion_detail::NumeroContacto>;
  using TRefContactoProveedor = TReferencia<TContactoProveedor, &accion_detail::NumeroContactoProveedor>;
  using TRefSubcuenta = TReferencia<TSubcuenta, &accion_detail::NumeroSubcuenta>;
  using TRefPosibleCliente = TReferencia<TPosibleCliente, &accion_detail::NumeroPosibleCliente>;
  using TRefPosibleProveedor = TReferencia<TPosibleProveedor, &accion_detail::CodigoPosibleProveedor>;

  static const TRegistro<TAccion>& Declaracion();

  TAccion();
  ~TAccion() override;

  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Consultar(TIBQuery& query) override;
  // Under the first free key from 1 (a key set before is replaced), then the
  // attached files; a key a concurrent insert took first moves it to the next
  // free one (InsertarConNumeroLibre).
  int Insertar(TIBSQL& sql) override;

  // Deletes the other actions of the series (none without one); returns how many.
  int EliminarOtrasPeriodicas(TIBSQL& sql);
  // The keys of every action of the series, this one included, as stored.
  std::vector<std::int32_t> ListarPeriodicas(TIBQuery& query) const;
  // Writes the four calendar fields alone; returns the rows updated.
  int GuardarEventoGoogle(TIBSQL& sql);
  // Writes VALIDADO and TIMEUPDATE alone; returns the rows updated.
  int GuardarValidado(TIBSQL& sql);

  TEventoAccion& Evento() { return FEvento; }
  const TEventoAccion& Evento() const { return FEvento; }

  TCanalCERM& GetCanal() const { return FCanal; }
  TEstadoCERM& GetEstado() const { return FEstado; }
  // The records the action names, each built when first asked for here.
  TVendedor& GetEmpleadoOrigen() const;
  TVendedor& GetEmpleadoDestino() const;
  TProveedor& GetProveedor() const;
  TCliente& GetCliente() const;
  TContactoCliente& GetContactoCliente() const;
  TContactoProveedor& GetContactoProveedor() const;
  TSubcuenta& GetSubcuenta() const;
  TPosibleCliente& GetPosibleCliente() const;
  TPosibleProveedor& GetPosibleProveedor() const;

  // The same records by their codes alone, which builds none: a list of many
  // actions reads these.
  TRefVendedor& EmpleadoOrigen() { return FEmpleadoOrigen; }
  const TRefVendedor& EmpleadoOrigen() const { return FEmpleadoOrigen; }
  TRefVendedor& EmpleadoDestino() { return FEmpleadoDestino; }
  const TRefVendedor& EmpleadoDestino() const { return FEmpleadoDestino; }
  TRefProveedor& Proveedor() { return FProveedor; }
  const TRefProveedor& Proveedor() const { return FProveedor; }
  TReferenciaCliente& Cliente() { return FCliente; }
  const TReferenciaCliente& Cliente() const { return FCliente; }
  TRefContactoCliente& ContactoCliente() { return FContactoCliente; }
  const TRefContactoCliente& ContactoCliente() const { return FContactoCliente; }
  TRefContactoProveedor& ContactoProveedor() { return FContactoProveedor; }
  const TRefContactoProveedor& ContactoProveedor() const { return FContactoProveedor; }
  TRefSubcuenta& Subcuenta() { return FSubcuenta; }
  const TRefSubcuenta& Subcuenta() const { return FSubcuenta; }
  TRefPosibleCliente& PosibleCliente() { return FPosibleCliente; }
  const TRefPosibleCliente& PosibleCliente() const { return FPosibleCliente; }
  TRefPosibleProveedor& PosibleProveedor() { return FPosibleProveedor; }
  const TRefPosibleProveedor& PosibleProveedor() const { return FPosibleProveedor; }
  // Null until a read finds a parent; owned, and built when first asked for (a
  // row read holds the parent's number only).
  TAccion* GetAccionPadre() const;
  // A parent holding only the key; the caller loads it when needed.
  TAccion& SetAccionPadre(std::int32_t accion);
  // The parent's number, without building it; nullopt without a parent.
  std::optional<std::int32_t> NumeroAccionPadre() const;

 protected:
  void TrasLimpiar() override;
  void TrasInsertar(TIBSQL& sql) override;
  void TrasModificar(TIBSQL& sql) override;

 private:
  // Consultar that remembers the actions of the chain already loaded.
  int ConsultarEnCadena(TIBQuery& query, std::set<std::int32_t>& cadena);
  void CargarRelacionados(TIBQuery& query, std::set<std::int32_t>& cadena);

  TEventoAccion FEvento;
  // Held in the action itself: a page of actions allocates one block per action.
  mutable TCanalCERM FCanal;
  mutable TEstadoCERM FEstado;
  TRefVendedor FEmpleadoOrigen;
  TRefVendedor FEmpleadoDestino;
  TRefProveedor FProveedor;
  TReferenciaCliente FCliente;
  TRefContactoCliente FContactoCliente;
  TRefContactoProveedor FContactoProveedor;
  TRefSubcuenta FSubcuenta;
  TRefPosibleCliente FPosibleCliente;
  TRefPosibleProveedor FPosibleProveedor;
  std::optional<std::int32_t> FNumeroPadre;  // the parent until it is built
  mutable std::unique_ptr<TAccion> FAccionPadre;
};
