// TDocumentoCompra: the base of the purchase invoice: the cash-desk context (shift,
// seller, locator), the supplier it owns and the totals by tax rate in its record.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "business/documents/documento_caja.h"
#include "business/parties/proveedor.h"

struct TDatosDocumentoCompra : TDatosDocumento {
  TDatosDocumentoCompra() { EsFactura = true; }

  std::string NomProveedor;
  double PorDto = 0, ImporteDto = 0, Subtotal = 0, TotalIva = 0, TotalRecargo = 0;
  std::array<double, 3> Bases{};  // BASE1..3, by tax rate
  double BaseExenta = 0;
  std::array<double, 3> Ivas{};      // IVA1..3
  std::array<double, 3> Recargos{};  // RECARGO1..3
};

class TDocumentoCompra : public TDocumentoCaja {
 public:
  using TDatos = TDatosDocumentoCompra;

  TDocumentoCompra();
  ~TDocumentoCompra() override;

  TDatosDocumentoCompra& Datos() override = 0;
  const TDatosDocumentoCompra& Datos() const override = 0;

  TProveedor& GetProveedor() { return *FProveedor; }
  const TProveedor& GetProveedor() const { return *FProveedor; }

 private:
  std::unique_ptr<TProveedor> FProveedor;
};
