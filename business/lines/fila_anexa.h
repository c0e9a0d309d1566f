// TFilaAnexa: a row a sale line writes in its point-of-sale table besides its own:
// a dish of its set menu or an extra of an article (the line's or a dish's). It
// holds what the row is made of, none of it owned; the two declarations give its
// columns in the five tables (variants of TTablaTPV).
#pragma once

#include <cstdint>
#include <string>

#include "business/core/declaracion.h"
#include "business/core/portador_datos.h"
#include "business/lines/linea_venta.h"

class TPuntoVentaLinea;
class TExtraArticulo;

class TFilaAnexa : public TPortadorDatos {
 public:
  // A dish row: `plato` of the course named `grupo`; `cajas` counts the dish rows
  // written before it.
  static TFilaAnexa Plato(const TLineaVenta& linea, TPuntoVentaLinea& dueno, const TArticulo& plato,
                          const std::string& grupo, std::int32_t cajas);
  // An extras row: `extra` of `articulo`, after the row numbered `numLinRef`;
  // `cajas` counts the extras rows written before it by the same call.
  static TFilaAnexa Extra(const TLineaVenta& linea, TPuntoVentaLinea& dueno, const TArticulo& articulo,
                          const TExtraArticulo& extra, const std::string& grupo, std::int32_t numLinRef,
                          std::int32_t cajas);

  static const TRegistro<TFilaAnexa>& DeclaracionPlato();
  static const TRegistro<TFilaAnexa>& DeclaracionExtra();

  const TLineaVenta& Linea() const { return *FLinea; }
  TPuntoVentaLinea& Dueno() const { return *FDueno; }
  // The dish, or the extra's article; null for a comment extra.
  const TArticulo* Articulo() const { return FArticulo; }
  // The dish, or the article whose extras are written.
  const TArticulo& Portador() const { return *FPortador; }
  // Null for a dish.
  const TExtraArticulo* GetExtra() const { return FExtra; }
  const std::string& Grupo() const { return *FGrupo; }
  std::int32_t NumLinRef() const { return FNumLinRef; }
  std::int32_t Cajas() const { return FCajas; }

 private:
  TFilaAnexa() = default;

  const TLineaVenta* FLinea = nullptr;
  TPuntoVentaLinea* FDueno = nullptr;
  const TArticulo* FArticulo = nullptr;
  const TArticulo* FPortador = nullptr;
  const TExtraArticulo* FExtra = nullptr;
  const std::string* FGrupo = nullptr;
  std::int32_t FNumLinRef = 0;
  std::int32_t FCajas = 0;
};
