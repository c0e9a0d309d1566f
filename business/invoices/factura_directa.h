// TFacturaDirecta<TAlbaran, TFactura>: what the purchase and the sales direct
// invoice share: a delivery note and the invoice made from it, both owned by the
// wrapper and saved together as one document. The sides give their inserts,
// updates, deletes and loads; after an insert or a load the wrapper's series and
// number are its invoice's (TomarClave); its TicketBAI identifier goes to the
// invoice's row.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "business/documents/documento.h"

class TIBQuery;
class TIBSQL;

template <class TAlbaran, class TFactura>
class TFacturaDirecta : public TConDatos<TDatosDocumento, TDocumento> {
 public:
  // Each set once, on a fresh wrapper, which takes ownership.
  void SetFactura(std::unique_ptr<TFactura> factura) { FFactura = std::move(factura); }
  void SetAlbaran(std::unique_ptr<TAlbaran> albaran) { FAlbaran = std::move(albaran); }
  // std::logic_error while unset.
  TFactura& GetFactura() const {
    if (!FFactura) throw std::logic_error(GetClassName() + " sin factura");
    return *FFactura;
  }
  TAlbaran& GetAlbaran() const {
    if (!FAlbaran) throw std::logic_error(GetClassName() + " sin albarán");
    return *FAlbaran;
  }
  // The company's "AgruparVencimientosFP" for the instalments (default true).
  void SetAgruparVencimientos(bool agrupar) { FAgrupar = agrupar; }

  // The wrapper has no lines of its own.
  void LimpiarLineas() override {}
  // Named as the invoice it issues.
  const TIdentidadObjeto& IdentidadDocumento() const override { return TFactura::Declaracion().Identidad(); }
  // The note's totals, then the invoice's over it; the wrapper takes the
  // invoice's total.
  void CalcularTotales(TIBQuery& query) override {
    TFactura& factura = GetFactura();
    GetAlbaran().CalcularTotales(query);
    const bool nueva = factura.GetNuevo();
    Reunir(query);
    factura.SetNuevo(nueva);
    factura.CalcularTotales(query);
    Datos().ImporteTotal = factura.Datos().ImporteTotal;
  }
  // The wrapper's signature and the invoice's.
  void LimpiarFirma() override {
    TDocumento::LimpiarFirma();
    if (FFactura) FFactura->LimpiarFirma();
  }
  // The invoice's title.
  std::string GetDescripcion() const override { return GetFactura().GetDescripcion(); }
  // The wrapper's TicketBAI identifier on its invoice's row.
  int GuardarTicketBai(TIBSQL& sql) override {
    TFactura& factura = GetFactura();
    factura.Datos().TicketBaiId = Datos().TicketBaiId;
    return factura.GuardarTicketBai(sql);
  }

 protected:
  bool AgruparVencimientos() const { return FAgrupar; }
  // std::logic_error unless both the note and the invoice are set.
  void ExigirPartes() const {
    GetFactura();
    GetAlbaran();
  }
  // Empties the invoice's notes and advance total and gathers the note again.
  void Reunir(TIBQuery& query) {
    TFactura& factura = GetFactura();
    TAlbaran& albaran = GetAlbaran();
    factura.LimpiarLineas();
    factura.Datos().AnticipoTotal = 0;
    albaran.Datos().Facturado = false;
    factura.AnadirAlbaran(&albaran, query);
  }
  // The stored invoice gathered again over the note and saved (never inserted
  // again: gathering marks it new).
  void GuardarFacturaReunida(TIBSQL& sql, TIBQuery& query) {
    Reunir(query);
    TFactura& factura = GetFactura();
    factura.SetNuevo(false);
    factura.Datos().FDirecta = 1;
    factura.Guardar(sql);
  }
  // The wrapper takes the invoice's series and number, stored and unchanged.
  void TomarClave() {
    GetSerie().Datos().Serie = GetFactura().GetSerie().Datos().Serie;
    Datos().Numero = GetFactura().Datos().Numero;
    SetNuevo(false);
    SetModificado(false);
  }

 private:
  std::unique_ptr<TFactura> FFactura;
  std::unique_ptr<TAlbaran> FAlbaran;  // declared last: freed first
  bool FAgrupar = true;
};
