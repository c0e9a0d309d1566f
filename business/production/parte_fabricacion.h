// TParteFabricacion: a production report (kind 22, a PARTEALMACEN row): the
// document its processes' raw materials and its finished products are stored
// under. It holds its key, its total cost, which the finished products share
// out, and the options of its save that a finished product's tariff update
// follows. Loading and saving belong to the report's own code; until then the
// report only carries these values (a key holder).
#pragma once

#include <cstdint>

#include "business/documents/documento_clave.h"

struct TDatosParteFabricacion : TDatosDocumento {
  double CosteTotal = 0;  // COSTETOTAL
};

// What the client asks of a report's save.
struct TOpcionesParteFabricacion {
  // The finished products' cost updates the tariffs of their article or breakdown.
  bool ActualizarPrecioCoste = false;
  // The article's price options for that update.
  bool IvaIncPrecios = false;
  bool IvaIncPreciosCompras = false;
  bool RecIncPrecios = false;
  bool RecIncPreciosCompras = false;
};

class TParteFabricacion : public TDocumentoClave<TDocumento, TDatosParteFabricacion> {
 public:
  static constexpr std::int32_t kTipoDocumento = 22;

  TParteFabricacion();
  ~TParteFabricacion() override;

  TOpcionesParteFabricacion& OpcionesParte() { return FOpciones; }
  const TOpcionesParteFabricacion& OpcionesParte() const { return FOpciones; }

 private:
  TOpcionesParteFabricacion FOpciones;
};
