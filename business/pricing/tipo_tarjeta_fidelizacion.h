// TTipoTarjetaFidelizacion: a loyalty-card type (table FIDE_TIPO_TARJETA, integer
// key FIDE_TT_TIPO_): how a sale earns points (PuntosAcum for every ImporteAcum,
// from a sale of ImpMinVenta, every article alike or by the type's rules) and how
// points are redeemed. It owns its rules, which point back to it.
//
// Writing stores blank texts, and points and amounts of 0 or less, as NULL; the
// insert and the update rewrite the rules (delete all, insert each). Deleting a
// type leaves its rules. A new type redeems for articles; a cleared one does not.
// Reading takes the columns the row has; a read that fails returns false and
// leaves the flags. Database errors raise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/pricing/detalle_tjta_fidelizacion.h"

struct TDatosTipoTarjetaFidelizacion {
  std::int32_t Tipo = 0;
  std::string Descripcion;
  std::string CtaContable;
  std::int32_t PuntosAcum = 0;
  double ImporteAcum = 0;
  bool TodosArt = true;
  std::int32_t PuntosMeta = 0;
  bool CanjeDto = true;
  double ImpDto = 0;
  std::int32_t PuntosDto = 0;
  bool CanjeArt = false;
  std::int32_t EquivPuntos = 0;
  double EquivImporte = 0;
  std::string Observaciones;
  bool Sincronizado = false;
  bool TodosArtCanj = false;
  bool ApliCosteArt = true;
  std::int32_t EquivCostePtos = 0;
  double EquivCosteImp = 0;
  bool SupSaldoCanje = true;
  double ImpMinVenta = 0;
};

class TTipoTarjetaFidelizacion
    : public TObjetoDeclarado<TTipoTarjetaFidelizacion, TDatosTipoTarjetaFidelizacion> {
 public:
  static const TRegistro<TTipoTarjetaFidelizacion>& Declaracion();

  TTipoTarjetaFidelizacion();
  ~TTipoTarjetaFidelizacion() override;

  void LeerDeDataSet(TIBCustomStatement& dataset) override { Leer(dataset); }
  // The columns the row has; false when one failed (the flags then stay).
  bool Leer(TIBCustomStatement& dataset);

  // The rule of this type for a line of article `articulo` (of subfamily
  // `subfamilia` and brand `marca`) on the day of `momento`, or null. A rule with
  // a window containing the day beats one without window; among windowed rules
  // article beats brand beats subfamily, among the others article beats
  // subfamily beats brand; a rule with one end of its window missing is never
  // found. The result is the caller's and does not point to this type. The query
  // is left closed.
  std::unique_ptr<TDetalleTjtaFidelizacion> BuscarDetalle(TIBQuery& query, const std::string& articulo,
                                                          const std::string& subfamilia, const std::string& marca,
                                                          TDateTime momento) const;

  TListaPropia<TDetalleTjtaFidelizacion>& Detalles() { return FDetalles; }
  const TListaPropia<TDetalleTjtaFidelizacion>& Detalles() const { return FDetalles; }
  TDetalleTjtaFidelizacion& GetDetalle(int index) const { return FDetalles.GetItem(index); }
  // Appends a new rule of this type.
  TDetalleTjtaFidelizacion& NuevoDetalle();
  void LimpiarDetalles() { FDetalles.Limpiar(); }
  // Replaces the rules with the stored ones; returns how many.
  int CargarDetalles(TIBQuery& query);
  void InsertarDetalles(TIBSQL& sql) const;
  int EliminarDetalles(TIBSQL& sql) const;

 protected:
  void TrasLimpiar() override { LimpiarDetalles(); }
  void CopiarObjetos(const TTipoTarjetaFidelizacion& origen) override;
  void TrasConsultar(TIBQuery& query) override { CargarDetalles(query); }
  void TrasInsertar(TIBSQL& sql) override;
  void TrasModificar(TIBSQL& sql) override { TrasInsertar(sql); }

 private:
  TListaPropia<TDetalleTjtaFidelizacion> FDetalles;
};
