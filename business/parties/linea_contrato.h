// TLineaContrato: one line of a service contract (table CONTRATO_LINEA, keyed by
// CONTRATO_ and LINEA_): an article or service under contract with its texts,
// quantity, prices, discounts, dates, periodicity, state and cancellation.
//
// A line has no life of its own: its contract loads all its lines at once and
// saves them by deleting the stored ones and inserting the list numbered from 1
// (TContrato). So the line reads a row, inserts itself and deletes its own row;
// its load by key, update and key allocation do nothing. It owns its state and
// its article (with the objects an article's holder supplies), both given only
// their codes by a read, which does not clear the line first (every column comes
// from the row) and replaces both; the contract loads them. Dates are stored as dates, 0
// as 30/12/1899. A line without a state, or whose state code is empty, stores
// ESTADO_ NULL; one without an article (only constructed) stores ARTICULO_ NULL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"

class TArticulo;
class TArticuloPropio;
class TEstadoContrato;

struct TDatosLineaContrato {
  std::string ArticuloDescripcion;
  std::string ArticuloDato1;
  std::string ArticuloDato2;
  double Cantidad = 0;
  double PrecioTarifa = 0;
  double PrecioEfectivo = 0;
  double PorDtoInicial = 0;
  double PorDto1 = 0;
  double PorDto2 = 0;
  double PorDto3 = 0;
  double PorDto4 = 0;
  TDateTime FechaCompra = 0;  // Limpiar: the moment of the call
  TDateTime FechaInicio = 0;  // Limpiar: the moment of the call
  std::int32_t PeriodicidadDias = 0;
  TDateTime FechaRenovacion = 0;
  TDateTime FechaBaja = 0;
  std::string MotivoBaja;
  std::string Observaciones;
  bool ObsFra = false;
};

// What Limpiar keeps: the line's numbers and its auxiliary date.
struct TNumeracionLinea {
  std::int32_t Contrato = 0;
  std::int32_t Linea = 0;
  TDateTime FechaAux = 0;
};

class TLineaContrato : public TObjetoDeclarado<TLineaContrato, TDatosLineaContrato> {
 public:
  static const TRegistro<TLineaContrato>& Declaracion();

  TLineaContrato();
  ~TLineaContrato() override;

  // The contract does these for its lines: nothing here.
  TVariant NuevoCodigo(TIBQuery&) override { return {}; }
  int Consultar(TIBQuery&) override { return 0; }
  int Modificar(TIBSQL&) override { return 0; }
  // Insert and delete by the line's numbers; the flags stay.
  int Insertar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;

  TNumeracionLinea& Numeracion() { return FNumeracion; }
  const TNumeracionLinea& Numeracion() const { return FNumeracion; }
  void SetContrato(std::int32_t contrato) { FNumeracion.Contrato = contrato; }
  void SetLinea(std::int32_t linea) { FNumeracion.Linea = linea; }

  // Null while the line has none.
  TEstadoContrato* GetEstado() const { return FEstado.get(); }
  TArticulo* GetArticulo() const;
  // A new state / article (with its supplied objects) holding the code; the
  // previous one is freed.
  TEstadoContrato& NuevoEstado(const std::string& codigo);
  TArticulo& NuevoArticulo(const std::string& codigo);

 protected:
  void TrasLimpiar() override;

 private:
  TNumeracionLinea FNumeracion;
  std::unique_ptr<TEstadoContrato> FEstado;
  std::unique_ptr<TArticuloPropio> FArticulo;
};
