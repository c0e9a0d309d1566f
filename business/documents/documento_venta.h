// TDocumentoVenta: the base of the sales invoices and the point-of-sale tickets and
// invoices: the cash-desk context of the sale (shift, seller, locator), the customer and
// the totals by tax rate. The concrete classes create the line and payment lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "business/documents/documento_caja.h"
#include "business/lines/linea_venta.h"
#include "business/parties/cliente.h"
#include "business/parties/referencia_cliente.h"
#include "business/treasury/conjunto_importes_fp.h"

class TDocumentoVenta : public TDocumentoCaja {
 public:
  using TLineas = std::vector<std::unique_ptr<TLineaVenta>>;

  TDocumentoVenta();
  ~TDocumentoVenta() override;

  // Fills the header fields from the current row.
  virtual void LeerCabecera(TIBCustomStatement& dataset) = 0;
  // True when exactly one stored row has the document's series and number.
  virtual bool ExisteDocumento(TIBQuery& query) = 0;
  // Resets the whole document; base: nothing.
  virtual void Limpiar();
  virtual int CargarLineas(TIBQuery& query) = 0;
  virtual int EliminarLineas(TIBSQL& sql) = 0;

  // Built on first use: a document held only by its keys names its customer by
  // number (NumeroCliente).
  TCliente& GetCliente() { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  // Null until the concrete class creates them.
  TLineas* GetLineas() const { return FLineas.get(); }
  TConjuntoImportesFP* GetFormasPago() const { return FFormasPago.get(); }

  const std::string& GetNomCli() const { return FNomCli; }
  void SetNomCli(std::string v) { FNomCli = std::move(v); }
  const std::string& GetObservaciones() const { return FObservaciones; }
  void SetObservaciones(std::string v) { FObservaciones = std::move(v); }
  TDateTime GetFechaCierre() const { return FFechaCierre; }
  void SetFechaCierre(TDateTime v) { FFechaCierre = v; }
  double GetBonificacion() const { return FBonificacion; }
  void SetBonificacion(double v) { FBonificacion = v; }
  double GetAPagar() const { return FAPagar; }
  void SetAPagar(double v) { FAPagar = v; }
  double GetPorDto() const { return FPorDto; }
  void SetPorDto(double v) { FPorDto = v; }
  double GetImporteDto() const { return FImporteDto; }
  void SetImporteDto(double v) { FImporteDto = v; }
  double GetSubtotal() const { return FSubtotal; }
  void SetSubtotal(double v) { FSubtotal = v; }
  double GetCuantiaIva() const { return FCuantiaIva; }
  void SetCuantiaIva(double v) { FCuantiaIva = v; }
  double GetCuantiaRecargo() const { return FCuantiaRecargo; }
  void SetCuantiaRecargo(double v) { FCuantiaRecargo = v; }
  double GetBase1() const { return FBase1; }
  void SetBase1(double v) { FBase1 = v; }
  double GetBase2() const { return FBase2; }
  void SetBase2(double v) { FBase2 = v; }
  double GetBase3() const { return FBase3; }
  void SetBase3(double v) { FBase3 = v; }
  double GetBaseExenta() const { return FBaseExenta; }
  void SetBaseExenta(double v) { FBaseExenta = v; }
  double GetImporteIva1() const { return FImporteIva1; }
  void SetImporteIva1(double v) { FImporteIva1 = v; }
  double GetImporteIva2() const { return FImporteIva2; }
  void SetImporteIva2(double v) { FImporteIva2 = v; }
  double GetImporteIva3() const { return FImporteIva3; }
  void SetImporteIva3(double v) { FImporteIva3 = v; }
  double GetRecargo1() const { return FRecargo1; }
  void SetRecargo1(double v) { FRecargo1 = v; }
  double GetRecargo2() const { return FRecargo2; }
  void SetRecargo2(double v) { FRecargo2 = v; }
  double GetRecargo3() const { return FRecargo3; }
  void SetRecargo3(double v) { FRecargo3 = v; }
  // The running total of the payment list; raises std::logic_error when the
  // concrete class has not created the list.
  void SetTotalFormasPago(double total);

 protected:
  void CrearLineas() { FLineas = std::make_unique<TLineas>(); }
  void CrearFormasPago() { FFormasPago = std::make_unique<TConjuntoImportesFP>(); }

 private:
  TReferenciaCliente FCliente;
  std::string FNomCli;
  double FBonificacion = 0;
  double FAPagar = 0;
  std::string FObservaciones;
  std::unique_ptr<TLineas> FLineas;
  std::unique_ptr<TConjuntoImportesFP> FFormasPago;
  TDateTime FFechaCierre = 0;
  double FPorDto = 0, FImporteDto = 0, FSubtotal = 0, FCuantiaIva = 0, FCuantiaRecargo = 0;
  double FBase1 = 0, FBase2 = 0, FBase3 = 0, FBaseExenta = 0;
  double FImporteIva1 = 0, FImporteIva2 = 0, FImporteIva3 = 0;
  double FRecargo1 = 0, FRecargo2 = 0, FRecargo3 = 0;
};
