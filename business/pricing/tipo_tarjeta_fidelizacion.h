// TTipoTarjetaFidelizacion: a loyalty-card type: how a sale accrues points, for all
// articles alike or by the rules of FIDE_DETALLE_TIPO_TARJETA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/pricing/detalle_tjta_fidelizacion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"

class TTipoTarjetaFidelizacion {
 public:
  virtual ~TTipoTarjetaFidelizacion() = default;

  // The rule of this type that applies to an article on the day of `momento`, or
  // null when none does. A rule with a window of days beats one without; within
  // the windowed ones article beats brand beats subfamily, without window article
  // beats subfamily beats brand. Database errors raise. The query is left closed.
  std::unique_ptr<TDetalleTjtaFidelizacion> BuscarDetalle(TIBQuery& query, const std::string& articulo,
                                                          const std::string& subfamilia,
                                                          const std::string& marca, TDateTime momento) const;

  // The type's key, FIDE_TT_TIPO_.
  struct TDatos {
    std::int32_t Tipo = 0;
  };
  TDatos& Datos() { return FDatos; }
  const TDatos& Datos() const { return FDatos; }

  std::int32_t GetTipo() const { return FDatos.Tipo; }
  void SetTipo(std::int32_t value) { FDatos.Tipo = value; }
  double GetImpMinVenta() const { return FImpMinVenta; }
  void SetImpMinVenta(double value) { FImpMinVenta = value; }
  double GetImporteAcum() const { return FImporteAcum; }
  void SetImporteAcum(double value) { FImporteAcum = value; }
  std::int32_t GetPuntosAcum() const { return FPuntosAcum; }
  void SetPuntosAcum(std::int32_t value) { FPuntosAcum = value; }
  bool GetTodosArt() const { return FTodosArt; }
  void SetTodosArt(bool value) { FTodosArt = value; }

 private:
  TDatos FDatos;
  double FImpMinVenta = 0;        // FIDE_TT_IMP_MIN_VENTA: smallest sale that accrues
  double FImporteAcum = 0;        // FIDE_TT_IMPORTE_ACUM: amount per accrual
  std::int32_t FPuntosAcum = 0;   // FIDE_TT_PUNTOS_ACUM: points per accrual
  bool FTodosArt = false;         // FIDE_TT_TODOS_ART: every article accrues alike
};
