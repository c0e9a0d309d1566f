// TMonitorCocina: a kitchen display monitor as the ERP configures it (table
// MONITORCOCINA, code CODMON_, description DESCMON): the display mode, the width of
// an order on screen, how a new order is announced, a maximum preparation time, a
// number of hours, the fonts of an order's header and content and the salon it
// serves. An article lists the monitors that show it (ARTMONITOR). Nothing here
// drives a screen or sounds an alert: the sound file's path is stored, never opened.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "business/core/objeto_declarado.h"
#include "business/catalogue/dispositivo_salida.h"
#include "platform/rtl/font.h"

// The display modes, indexed by MODO.
inline constexpr std::array<std::string_view, 4> ModosMonitorCocina = {
    "Modo Restaurante", "Modo Fastfood", "Modo Comanda sin Orden", "Modo Comanda con Orden"};

// The font of a monitor without one of its own.
inline const TFuente FuenteMonitorCocina{.Name = "Arial", .Color = clWindowText, .Size = 11, .Style = 0};

struct TDatosMonitorCocina {
  std::int16_t Modo = 0;  // ModosMonitorCocina
  std::int16_t AnchoComanda = 270;
  std::int16_t TipoAviso = 1;
  std::string PathSonidoAviso;
  std::string TextoTTSAviso;
  std::int16_t MaxTiempoPreparacion = 0;
  std::int16_t IdxVoice = 0;
  std::int16_t UltHoraFinal = 4;  // at least 1: a stored value below reads as 4
  // Name, colour and size are stored; the style is not, and reads as none.
  TFuente FuenteCabecera = FuenteMonitorCocina;
  TFuente FuenteContenido = FuenteMonitorCocina;
  std::int32_t Salon = 0;  // 0: none (stored NULL)
};

class TMonitorCocina : public TObjetoDeclarado<TMonitorCocina, TDatosMonitorCocina, TDispositivoSalida> {
 public:
  static const TRegistro<TMonitorCocina>& Declaracion();

  TMonitorCocina() { SetTablaArticulos("ARTMONITOR"); }

  // Everything to its default and the article list emptied, except ANCHOCOMANDA,
  // MAXTIEMPOPREPARACION and IDXVOICE, which stay.
  void Limpiar() override;
  // Limpiar, then the row. A stored font without a name reads as the default font
  // whatever its colour and size hold.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // By description (DESCMON) or by code.
  bool Buscar(TIBQuery& query, bool porNombre) override;
  // Everything but MAXTIEMPOPREPARACION and IDXVOICE, which keep the target's
  // values; the own article list is emptied.
  TMonitorCocina& Copiar(const TMonitorCocina& origen);

 protected:
  void TrasLeer(TIBCustomStatement& dataset) override;
};
