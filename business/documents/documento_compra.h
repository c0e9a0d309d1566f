// TDocumentoCompra: the base of the purchase invoice: the cash-desk context (shift,
// seller, locator), the supplier it owns and the totals by tax rate.
#pragma once

#include <memory>
#include <string>

#include "business/documents/documento_caja.h"
#include "business/parties/proveedor.h"

class TDocumentoCompra : public TDocumentoCaja {
 public:
  TDocumentoCompra();
  ~TDocumentoCompra() override;

  // Fills the header fields from the current row.
  virtual void LeerCabecera(TIBCustomStatement& dataset) = 0;
  virtual int CargarLineas(TIBQuery& query) = 0;
  virtual int EliminarLineas(TIBSQL& sql) = 0;

  TProveedor& GetProveedor() { return *FProveedor; }

  const std::string& GetNomProveedor() const { return FNomProveedor; }
  void SetNomProveedor(std::string v) { FNomProveedor = std::move(v); }
  double GetPorDto() const { return FPorDto; }
  void SetPorDto(double v) { FPorDto = v; }
  double GetImporteDto() const { return FImporteDto; }
  void SetImporteDto(double v) { FImporteDto = v; }
  double GetSubtotal() const { return FSubtotal; }
  void SetSubtotal(double v) { FSubtotal = v; }
  double GetTotalIva() const { return FTotalIva; }
  void SetTotalIva(double v) { FTotalIva = v; }
  double GetTotalRecargo() const { return FTotalRecargo; }
  void SetTotalRecargo(double v) { FTotalRecargo = v; }
  double GetBase1() const { return FBase1; }
  void SetBase1(double v) { FBase1 = v; }
  double GetBase2() const { return FBase2; }
  void SetBase2(double v) { FBase2 = v; }
  double GetBase3() const { return FBase3; }
  void SetBase3(double v) { FBase3 = v; }
  double GetBaseExenta() const { return FBaseExenta; }
  void SetBaseExenta(double v) { FBaseExenta = v; }
  double GetIva1() const { return FIva1; }
  void SetIva1(double v) { FIva1 = v; }
  double GetIva2() const { return FIva2; }
  void SetIva2(double v) { FIva2 = v; }
  double GetIva3() const { return FIva3; }
  void SetIva3(double v) { FIva3 = v; }
  double GetRecargo1() const { return FRecargo1; }
  void SetRecargo1(double v) { FRecargo1 = v; }
  double GetRecargo2() const { return FRecargo2; }
  void SetRecargo2(double v) { FRecargo2 = v; }
  double GetRecargo3() const { return FRecargo3; }
  void SetRecargo3(double v) { FRecargo3 = v; }

 private:
  std::unique_ptr<TProveedor> FProveedor;
  std::string FNomProveedor;
  double FPorDto = 0, FImporteDto = 0, FSubtotal = 0, FTotalIva = 0, FTotalRecargo = 0;
  double FBase1 = 0, FBase2 = 0, FBase3 = 0, FBaseExenta = 0;
  double FIva1 = 0, FIva2 = 0, FIva3 = 0;
  double FRecargo1 = 0, FRecargo2 = 0, FRecargo3 = 0;
};
