// TLineaMateriaPrima: a raw material consumed, a LINEASALIDA row either of a
// production report's process (TIPO_ 22, with its process and the link to its
// formula line) or of a repair order's job (TIPO_ 24, tagged with the job, with
// a sale side: price, discount, VAT and surcharge, fees, and whether it is
// invoiced). Its process or job is not owned; a job line reads the order's
// customer and series through its job. DTO is the line's discount percent in
// both rows. See linea_producto.h.
#pragma once

#include <string>

#include "business/production/filas_linea_produccion.h"
#include "business/production/linea_producto.h"
#include "platform/rtl/datetime.h"

class TPaginaDocumentos;
class TProceso;
class TTrabajoReparacion;

struct TDatosMateriaPrima : TDatosLineaAlmacen {
  TDateTime FechaConsumo = 0;  // the day it was used (repair jobs)
  double PrecioVenta = 0;      // unit sale price
  double TotalVenta = 0;       // sale total with taxes, fees apart
  std::string Observaciones;
  bool Facturable = true;  // invoiced to the customer
};

// The row of a raw material: under a report's process or under a repair job.
enum class TFilaMateriaPrima : std::uint8_t { Proceso, Trabajo };

class TLineaMateriaPrima : public TLineaProducto {
 public:
  static const TRegistro<TLineaMateriaPrima>& Declaracion();

  TLineaMateriaPrima();
  ~TLineaMateriaPrima() override;

  TDatosMateriaPrima& Datos() { return static_cast<TDatosMateriaPrima&>(TLineaAlmacen::Datos()); }
  const TDatosMateriaPrima& Datos() const { return static_cast<const TDatosMateriaPrima&>(TLineaAlmacen::Datos()); }

  TProceso* GetProceso() const { return FProceso; }
  void SetProceso(TProceso* proceso) { FProceso = proceso; }
  TTrabajoReparacion* GetTrabajo() const { return FTrabajo; }
  void SetTrabajo(TTrabajoReparacion* trabajo) { FTrabajo = trabajo; }

  // The production amounts; then, for a job's line, its sale side: VAT and
  // surcharge rates of the article's VAT type, the fees' VAT and surcharge
  // (cleared unless the order's series applies fees or is corrective, and then
  // only when the line has a fee), BASE := PRECIOVENTA x stock factor x
  // CANTIDAD net of DTO, no taxes for a VAT-exempt customer, the surcharge only
  // where the customer or the series applies it (else RECARGO, RECARGO_TASAS
  // and IMPRECARGO_TASAS 0), TOTALVENTA the base with both taxes.
  using TLineaProducto::CalcularImportes;
  void CalcularImportes(RoundingDirection direccion) override;
  // The row under the report's process, then what follows it (TrasInsertar);
  // returns the link's rows. "La línea no tiene documento" without a report.
  int InsertarLineaProceso(TIBSQL& sql) override;
  // What follows its row under a report's process (its process's list inserts
  // the row): its property values, a new breakdown first, and its formula link;
  // returns the link's rows.
  int TrasInsertar(TIBSQL& sql);
  // The row under the job, numbered by the job, and its property values;
  // returns the row's rows (0 and nothing written without a job).
  virtual int InsertarLineaTrabajo(TIBSQL& sql);

  // Fills a report process's raw material from its row as the process's loader
  // joins it: the row's columns; the article's name (CONCEPTO), cost price,
  // sales factor (FACTORV), purchase factor, moves-stock flag and unit's
  // per-box flag (the article's and unit's rows, where they still exist); the
  // formula link (SALIDAFORMULA, where the row has one); seller "0"; the
  // warehouse (by its code alone on a page); COSTEUD := PRECIO and
  // COSTETOTAL := IMPORTETOTAL. Read for `pagina` (null for a single load), the
  // raw materials whose rows give their article the same values and name no
  // breakdown share one article until one of them changes it.
  void LeerFilaProceso(TIBCustomStatement& fila, TPaginaDocumentos* pagina = nullptr);

  // The key of its row: the job's repair order, else the report.
  TClaveFila ClaveFila() const;

 private:
  TProceso* FProceso = nullptr;
  TTrabajoReparacion* FTrabajo = nullptr;
};
