// TLineaFormula: a line of a production formula, a sale line written to
// LINEAFORMULA with the property values of its breakdown (VAL_PROP_LIN_FRM): a
// product of the formula (TIPO_ 1, its formula set) carrying IMPUTACIONCOSTE
// percent of the formula's total cost, or a raw material of one of the
// formula's processes (TIPO_ 0, its process set). A line with a formula is a
// product line even if it also has a process. Neither owner is owned. Built
// with CANTIDAD 1, NUM_LIN 0 and no VAT.
#pragma once

#include <string>

#include "business/lines/linea_venta.h"
#include "business/production/desglose_linea.h"
#include "business/production/filas_linea_produccion.h"

class TFormulaFabricacion;
class TProceso;

struct TDatosLineaFormula : TDatosLineaVenta {
  TDatosLineaFormula() {
    Cantidad = 1;
    NumLin = 0;
  }

  double CosteTotal = 0;  // the line's cost total: IMPORTETOTAL after CalcularImportes
  double ImporteTasas = 0;
  double PrecioCoste = 0;      // unit cost of a product line
  double ImputacionCoste = 0;  // percent of the formula's total cost (product lines)
};

// The table of a formula line's row.
enum class TFilaFormula : std::uint8_t { Formula };

class TLineaFormula : public TLineaVenta {
 public:
  static const TRegistro<TLineaFormula>& Declaracion();

  TLineaFormula();
  ~TLineaFormula() override;

  TDatosLineaFormula& Datos() { return static_cast<TDatosLineaFormula&>(TLineaVenta::Datos()); }
  const TDatosLineaFormula& Datos() const { return static_cast<const TDatosLineaFormula&>(TLineaVenta::Datos()); }

  TFormulaFabricacion* GetFormula() const { return FFormula; }
  void SetFormula(TFormulaFabricacion* formula) { FFormula = formula; }
  TProceso* GetProceso() const { return FProceso; }
  void SetProceso(TProceso* proceso) { FProceso = proceso; }

  // IMPORTETOTAL := stock factor x CANTIDAD x PRECIO (no box factor), the cost
  // total the same; a product line's PRECIOCOSTE := the formula's COSTETOTAL x
  // IMPUTACIONCOSTE / 100 / CANTIDAD (0 for a quantity of 0).
  void CalcularImportes() override;
  // Its row (PRECIOCOSTE: a product line's own, a process line's article's),
  // then what follows it (TrasInsertar); returns the row's rows. "La línea no
  // tiene documento" without a formula (its own or its process's).
  int InsertarLineaFormula(TIBSQL& sql);
  // What follows its row (its formula's or its process's list inserts the row):
  // its property values under the same key, a new breakdown first; returns the
  // rows of the last value.
  int TrasInsertar(TIBSQL& sql);

  // Fills the line from its LINEAFORMULA row: the row's columns, the article's
  // cost price (PRECIOCOSTE, also the line's), the cost total (IMPORTETOTAL),
  // seller "0".
  void LeerFila(TIBCustomStatement& fila);

  // TIPO_ 1 (product) or 0 (process line), and the formula's series and number.
  TClaveFila ClaveFila() const;

 private:
  TFormulaFabricacion* FFormula = nullptr;
  TProceso* FProceso = nullptr;
};

// The LINEAFORMULA rows (alias L) joined with their value rows (V), up to the
// WHERE.
extern const char* const kSelectFilasFormula;
