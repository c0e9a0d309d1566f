// The instalments of an invoice, each a due date with a row of its own that ties
// it to the invoice and the party: TVencimientoCobro of a sales invoice
// (VENCIMIENTOCOBRO, kind 'C'), TVencimientoPago of a purchase invoice
// (VENCIMIENTOPAGO, kind 'P'). The point-of-sale instalment is in
// vencimiento_tpv.h.
//
// The invoice an instalment points to is the caller's unless the instalment's
// Consultar created it (GetFacturaPropia): that one is owned and freed with it,
// or when a later load replaces it.
//
// The ledger sits below the invoices and names their classes only: what needs
// them whole (the load, the insert, the numbering, the refusal texts) is defined
// with the invoices (invoices/vencimientos_factura.cpp, vencimiento_tpv.cpp).
#pragma once

#include <memory>
#include <string>

#include "business/ledger/enlace_documento.h"
#include "business/ledger/tercero_diferido.h"
#include "business/ledger/vencimiento.h"

class TCliente;
class TProveedor;
class TFacturaSalidaAlmacen;
class TFacturaEntradaAlmacen;

// What the instalments of one party kind share: the collected or paid mark ('S',
// 'N', NUL when stored NULL), the party it owns and the invoice it points to.
template <class TTercero, class TFactura>
class TVencimientoFactura : public TVencimiento {
 public:
  ~TVencimientoFactura() override;

  char GetCobradoPagado() const override { return FMarca; }
  // Built on first use (tercero_diferido.h).
  TTercero& GetTercero() const { return FTercero.Get(); }
  void SetCodigoTercero(typename TTerceroDiferido<TTercero>::TCodigo codigo) { FTercero.SetCodigo(std::move(codigo)); }
  TFactura* GetFactura() const { return FFactura.Get(); }
  // The caller's invoice; an owned one is freed.
  void SetFactura(TFactura* factura) { FFactura.Set(factura); }
  bool GetFacturaPropia() const { return FFactura.Propio(); }

  // What is still owed: debit minus credit, credit minus debit for payables.
  double CalcularSaldo(TIBQuery& query) override { return Saldo(query, !EsDeCliente()); }
  std::unique_ptr<TMovimientoCartera> CrearMovimientoInicial(TIBQuery&) override { return MovimientoInicial(); }

 protected:
  TVencimientoFactura();

  void SetMarca(char marca) { FMarca = marca; }
  // Runs `texto` (an UPDATE of the mark, :MARCA and :VENCIMIENTO_) with the mark
  // held; returns the rows updated.
  int GuardarMarca(TIBSQL& sql, const char* texto);
  // A new invoice owned by the instalment, replacing any it owned.
  TFactura& NuevaFacturaPropia() { return FFactura.Nuevo(); }
  // The collected or paid refusal (`texto` then the key), then the invoice's, then
  // the due date's.
  std::string Rechazo(const char* textoMarca) const;

 private:
  char FMarca = 'N';
  TTerceroDiferido<TTercero> FTercero;
  TEnlaceDocumento<TFactura> FFactura;
};

class TVencimientoCobro : public TVencimientoFactura<TCliente, TFacturaSalidaAlmacen> {
 public:
  char GetTipo() const override { return 'C'; }
  char GetCobrado() const { return GetCobradoPagado(); }
  void SetCobrado(char cobrado) { SetMarca(cobrado); }
  TCliente& GetCliente() const { return GetTercero(); }

  // Loads the instalment of the key set beforehand from VIEW_VENCIMIENTOS with its
  // invoice's closing date and register; returns the rows found (0 leaves it).
  int Consultar(TIBQuery& query) override;
  int NuevoNumero(TIBQuery& query) override;
  int EliminarMovimientos(TIBSQL& sql) override;
  // Writes COBRADO as held; returns the rows updated.
  int GuardarCobrado(TIBSQL& sql);

 protected:
  std::string RechazoEliminar() const override;
  int InsertarPropio(TIBSQL& sql) override;
  void MarcarSaldado(TIBSQL& sql) override;
};

class TVencimientoPago : public TVencimientoFactura<TProveedor, TFacturaEntradaAlmacen> {
 public:
  char GetTipo() const override { return 'P'; }
  char GetPagado() const { return GetCobradoPagado(); }
  void SetPagado(char pagado) { SetMarca(pagado); }
  TProveedor& GetProveedor() const { return GetTercero(); }

  int Consultar(TIBQuery& query) override;
  int NuevoNumero(TIBQuery& query) override;
  int EliminarMovimientos(TIBSQL& sql) override;
  int GuardarPagado(TIBSQL& sql);

 protected:
  std::string RechazoEliminar() const override;
  int InsertarPropio(TIBSQL& sql) override;
  void MarcarSaldado(TIBSQL& sql) override;
};
