// TDocumentoVenta: the base of the sales invoices and the point-of-sale tickets and
// invoices: the cash-desk context of the sale (shift, seller, locator), the customer,
// the lines and payments that the concrete classes create, and the totals by tax
// rate in its record.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "business/core/conjunto_detalle.h"
#include "business/documents/documento_caja.h"
#include "business/lines/linea_venta.h"
#include "business/parties/cliente.h"
#include "business/parties/referencia_cliente.h"
#include "business/documents/conjunto_importes_fp.h"
#include "business/documents/registro_documento.h"

struct TDatosDocumentoVenta : TDatosDocumento {
  TDatosDocumentoVenta() { EsFactura = true; }

  std::string NomCli;
  double Bonificacion = 0;
  double APagar = 0;
  std::string Observaciones;
  TDateTime FechaCierre = 0;
  double PorDto = 0, ImporteDto = 0, Subtotal = 0, CuantiaIva = 0, CuantiaRecargo = 0;
  double PorComiVendedor = 0;  // the seller's commission percentage
  // How the total was paid: cash, charged to the customer's account, card, voucher,
  // and the change given.
  double Contado = 0, Cuenta = 0, Tarjeta = 0, Vale = 0, Cambio = 0;
  std::array<double, 3> Bases{};  // BASE1..3, by tax rate
  double BaseExenta = 0;
  std::array<double, 3> ImportesIva{};  // IMPORTEIVA1..3
  std::array<double, 3> Recargos{};     // RECARGO1..3
};

class TDocumentoVenta : public TDocumentoCaja {
 public:
  using TDatos = TDatosDocumentoVenta;
  using TLineas = TConjuntoDetalle<TLineaVenta>;

  TDocumentoVenta();
  ~TDocumentoVenta() override;

  TDatosDocumentoVenta& Datos() override = 0;
  const TDatosDocumentoVenta& Datos() const override = 0;

  // The FACTURA columns whose values live in the sales base (the customer as
  // invoiced, seller, closing date, discount, bases and amounts by rate, totals,
  // flags), for the invoice kinds that store their header there.
  static const TRegistroDocumento<TDocumentoVenta>& ColumnasFactura();

  // Resets the whole document; base: nothing.
  virtual void Limpiar();

  // Built on first use: a document held only by its keys names its customer by
  // number (NumeroCliente).
  TCliente& GetCliente() const { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  std::int32_t NumeroCliente() const { return FCliente.Numero(); }
  // Null until the concrete class creates them.
  TLineas* GetLineas() const { return FLineas.get(); }
  TConjuntoImportesFP* GetFormasPago() const { return FFormasPago.get(); }

  // The running total of the payment list; raises std::logic_error when the
  // concrete class has not created the list.
  void SetTotalFormasPago(double total);

 protected:
  void CrearLineas() { FLineas = std::make_unique<TLineas>(); }
  void CrearFormasPago() { FFormasPago = std::make_unique<TConjuntoImportesFP>(); }

 private:
  TReferenciaCliente FCliente;
  std::unique_ptr<TLineas> FLineas;
  std::unique_ptr<TConjuntoImportesFP> FFormasPago;
};
