// TCita: a seller's appointment with a customer (table CITA, integer key CITA_)
// from a start to an end, with the person to meet and a phone, a state, a
// deposit, an e-mail, a sent flag, notes, a cancellation reason, a free
// identifier and the identifiers of a calendar event; and its services (ARTCITA):
// articles, each with its duration in whole minutes (the article's factor) and
// maybe one of its breakdowns.
//
// The load reads the row (COLORESTADO too, when a joined query gives it and the
// appointment has a state) and the services in ORDEN order, each article loaded
// whole with the breakdown whose key DESGLOSE_ holds selected (none when no
// breakdown has it). Insert and update write the row and the services again in
// list order (ORDEN from 0); the delete removes the services, then the row. A
// state of 0 is stored as NULL, no customer as 0, dates of 0 as 30/12/1899. The
// key is the first gap from 1 in the ascending keys, below 99,999,999. Database
// errors reach the caller; nothing commits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/parties/articulo_propio.h"
#include "platform/rtl/datetime.h"

class TCliente;
class TEstadoCita;
class TVendedor;

struct TDatosCita {
  std::int32_t Cita = 0;
  std::string Contacto;
  std::string Telefono;
  TDateTime FechaIni = 0;
  TDateTime FechaFin = 0;
  std::string EventId;
  std::string EventCalendarId;
  std::int32_t EventSequence = 0;
  bool Enviada = false;
  std::string Email;
  std::string Id;
  std::string Observaciones;
  std::string MotivoCancelacion;
  double Fianza = 0;
};

class TCita : public TObjetoDeclarado<TCita, TDatosCita> {
 public:
  static const TRegistro<TCita>& Declaracion();

  static constexpr std::int32_t kTopeCodigo = 99999999;

  TCita();
  ~TCita() override;

  TVariant NuevoCodigo(TIBQuery& query) override;
  // The row, then always the services (of the key, found or not).
  int Consultar(TIBQuery& query) override;
  int Eliminar(TIBSQL& sql) override;
  // Writes ENVIADA alone ('S' or 'N'); the appointment's own flag stays.
  int ActualizarEnviada(TIBSQL& sql, bool enviada);

  // Replaces the services with the stored ones; returns how many rows.
  int CargarServicios(TIBQuery& query);
  // Inserts the services in list order; returns the rows inserted.
  int GuardarServicios(TIBSQL& sql);
  // Deletes the stored services; returns how many.
  int BorrarServicios(TIBSQL& sql);
  void LimpiarServicios() { FServicios.Limpiar(); }
  TListaPropia<TArticuloPropio>& Servicios() { return FServicios; }
  const TListaPropia<TArticuloPropio>& Servicios() const { return FServicios; }

  TCliente& GetCliente() const { return *FCliente; }
  TVendedor& GetVendedor() const { return *FVendedor; }
  TEstadoCita& GetEstado() const { return *FEstado; }

 protected:
  void TrasLimpiar() override;
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasInsertar(TIBSQL& sql) override;
  void TrasModificar(TIBSQL& sql) override;

 private:
  std::unique_ptr<TCliente> FCliente;
  std::unique_ptr<TVendedor> FVendedor;
  std::unique_ptr<TEstadoCita> FEstado;
  TListaPropia<TArticuloPropio> FServicios;
};
