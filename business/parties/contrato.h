// TContrato: a service contract with a customer (table CONTRATO, integer key
// CONTRATO_): who is served (a customer and maybe one of its sub-accounts), who
// may be invoiced instead (the origin customer, maybe with its sub-account), the
// seller and two operators, type, payment form and sale type, start and
// cancellation dates (stored as dates, 0 as 30/12/1899), observations and two
// flags. It owns its lines (TLineaContrato, LINEA_ order) and attached files
// (FICHERO_CONTRATO), and CONTRATO_ACCION links it to CRM actions, which may
// belong to periodic series.
//
// The load reads the row, the lines (each with its state and article), the type,
// both customers, the seller, the payment form, both operators and the files.
// The insert writes the row, the lines numbered from 1 and the files. The update
// rewrites the row and the lines, the files when their set changed since it was
// loaded and, for a cancelled contract, deletes the actions of its linked
// periodic series planned to end after the cancellation. The delete removes the
// lines, each linked action with its whole series, then the row; CONTRATO_ACCION
// and the files are left to the database. An action's calendar event is deleted
// (SetBorradoCalendario) before the action. Database errors reach the caller,
// which rolls back; nothing commits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/parties/accion.h"
#include "business/parties/linea_contrato.h"
#include "platform/rtl/datetime.h"

class TCliente;
class TFormaPago;
class TSubcuenta;
class TTipoContrato;
class TTipoVenta;
class TVendedor;

struct TDatosContrato {
  std::int32_t Contrato = 0;
  TDateTime FechaAlta = 0;  // Limpiar: the moment of the call
  TDateTime FechaBaja = 0;  // 0: not cancelled
  bool FacturarCliOrigen = false;
  bool FacturaUnica = false;
};

class TContrato : public TObjetoDeclarado<TContrato, TDatosContrato> {
 public:
  static const TRegistro<TContrato>& Declaracion();

  // The highest number NuevoCodigo answers.
  static constexpr std::int32_t kUltimoCodigo = 9999;

  TContrato();
  ~TContrato() override;

  // Walks the ascending numbers from n = 1, adding one for every number not
  // above n, and stops at kUltimoCodigo: the first free number when all are
  // positive, kUltimoCodigo when 1 to 9,998 are taken (free or not).
  TVariant NuevoCodigo(TIBQuery& query) override;
  // Clears the contract first (no sub-accounts), then reads the row.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Eliminar(TIBSQL& sql) override;

  void SetContrato(std::int32_t contrato) { Datos().Contrato = contrato; }
  // Replaces the lines with the contract's stored ones; returns how many.
  int CargarLineas(TIBQuery& query, std::int32_t contrato);
  // Numbers the lines 1 to n in list order and inserts them.
  void GuardarLineas(TIBSQL& sql);
  // Deletes every stored line of the contract; returns how many.
  int EliminarLineas(TIBSQL& sql);
  void LimpiarLineas() { FLineas.Limpiar(); }
  TListaPropia<TLineaContrato>& Lineas() { return FLineas; }
  const TListaPropia<TLineaContrato>& Lineas() const { return FLineas; }

  // What deletes a linked action's calendar event; none by default.
  void SetBorradoCalendario(TBorradoCalendario borrado) { FBorradoCalendario = std::move(borrado); }

  // Kept by Limpiar.
  std::string& Observaciones() { return FObservaciones; }
  const std::string& Observaciones() const { return FObservaciones; }
  TTipoVenta& GetTipoVenta() const { return *FTipoVenta; }

  TTipoContrato& GetTipoContrato() const { return *FTipoContrato; }
  TCliente& GetCliente() const { return *FCliente; }
  TCliente& GetClienteOrigen() const { return *FClienteOrigen; }
  // Null when the contract has no such sub-account.
  TSubcuenta* GetSubcuenta() const { return FSubcuenta.get(); }
  TSubcuenta* GetSubcuentaOrigen() const { return FSubcuentaOrigen.get(); }
  // A sub-account with the number; replaces the previous one.
  TSubcuenta& NuevaSubcuenta(std::int32_t numero);
  TSubcuenta& NuevaSubcuentaOrigen(std::int32_t numero);
  void QuitarSubcuentas();
  TVendedor& GetVendedor() const { return *FVendedor; }
  TVendedor& GetOperador1() const { return *FOperador1; }
  TVendedor& GetOperador2() const { return *FOperador2; }
  TFormaPago& GetFormaPago() const { return *FFormaPago; }

 protected:
  void TrasLimpiar() override;
  void TrasConsultar(TIBQuery& query) override;
  void TrasInsertar(TIBSQL& sql) override;
  void TrasModificar(TIBSQL& sql) override;

 private:
  // The actions linked to the contract, each loaded (on its own query) and
  // handed to `accion` when found.
  template <class F>
  void RecorrerAcciones(TIBSQL& sql, F accion);
  // The action `clave` loaded with `query` into `accion`; false when not found.
  static bool CargarAccion(TAccion& accion, std::int32_t clave, TIBQuery& query);
  void BorrarEvento(TAccion& accion, TIBSQL& sql) const;
  // Deletes the actions of linked series planned to end after FECHA_BAJA.
  void PodarAcciones(TIBSQL& sql);

  std::string FObservaciones;
  std::unique_ptr<TTipoContrato> FTipoContrato;
  std::unique_ptr<TCliente> FCliente;
  std::unique_ptr<TSubcuenta> FSubcuenta;
  std::unique_ptr<TCliente> FClienteOrigen;
  std::unique_ptr<TSubcuenta> FSubcuentaOrigen;
  std::unique_ptr<TVendedor> FVendedor;
  std::unique_ptr<TVendedor> FOperador1;
  std::unique_ptr<TVendedor> FOperador2;
  std::unique_ptr<TFormaPago> FFormaPago;
  std::unique_ptr<TTipoVenta> FTipoVenta;
  TListaPropia<TLineaContrato> FLineas;
  TBorradoCalendario FBorradoCalendario;
};
