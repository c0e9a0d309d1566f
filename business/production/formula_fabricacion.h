// TFormulaFabricacion: a production formula (kind 26, a FORMULAFABRICACION row
// keyed by its series and number): what a production run makes, as product lines
// (LINEAFORMULA rows of TIPO_ 1, each with IMPUTACIONCOSTE percent of the
// formula's cost), and the processes it goes through (FORMULA_PROCESO rows),
// each with its raw materials (LINEAFORMULA rows of TIPO_ 0) and its cost lines.
// Its total cost is the sum of the processes' costs. It moves no stock.
//
// Loading. The header (its series loaded with it), then the product lines (NUM_LIN
// order, each product's values in storage order, missing breakdown combinations
// generated), the processes in the storage order of their rows (left-joined with
// the catalogue: a step whose process was deleted from it still loads), each
// with its lines and its cost recomputed from them, and the attachments. A header
// read that fails half-way keeps what it read and marks the formula read only in
// part; such a formula is never written back.
//
// Saving, in the caller's transaction (documento.h's one sequence): a new formula
// takes the first number from 1 that its series leaves free (the series'
// counters stay as they are). Before anything is written the steps are checked
// (TProceso::ComprobarPasos). An update rewrites the product lines, renumbered 0,
// 1, 2 … in list order, and the processes with their lines; an update whose
// header finds no row writes nothing and answers 0. The product lines are a
// declared detail, the formula's LINEAFORMULA rows of TIPO_ <> 0 (the steps'
// lines, TIPO_ 0, are their steps'). Lines, their property values, the steps and
// their cost lines are deleted explicitly, never left to the database; a delete
// also removes the attachments. NUMLINEAS is the processes plus the product
// lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TPaginaDocumentos;

#include "business/production/documento_pasos.h"
#include "business/production/linea_formula.h"

struct TDatosFormulaFabricacion : TDatosDocumento {
  std::string Referencia;
  std::string Observaciones;  // NULL when empty
  double CosteTotal = 0;      // COSTETOTAL, also the document total
  std::int32_t NumLineas = 0;  // as read; a save writes the count of its lists
};

class TFormulaFabricacion : public TDocumentoPasos<TFormulaFabricacion, TDatosFormulaFabricacion, TDocumento> {
 public:
  static constexpr std::int32_t kTipoDocumento = 26;
  static constexpr TTablaCoste kTablaPasos = TTablaCoste::Formula;
  static constexpr const char* kNombre = "La fórmula de fabricación";

  static const TRegistroDocumento<TFormulaFabricacion>& Declaracion();

  TFormulaFabricacion();
  ~TFormulaFabricacion() override;

  TConjuntoDetalle<TLineaFormula>& Lineas() { return FLineas; }
  const TConjuntoDetalle<TLineaFormula>& Lineas() const { return FLineas; }
  // A new product line, appended and owned.
  TLineaFormula& NuevaLinea();

  // The header's read (TDocumentoPasos::LeerCabecera) loads the series it names
  // (declared); a failure marks the formula read only in part and keeps what
  // was read.
  // A page of formulas (CargarDocumentos, TDocumentoPasos::CargaPagina): the
  // key from the list's row (SERIE_, NUMERO_), then the page's headers, product
  // lines, steps with their lines and attachments set-based.
  // Replaces the product lines alone by the stored ones (the declared detail's
  // load, which the single load runs with the steps': each row joined with its
  // value rows, its pack and breakdown read with it); returns the rows read.
  int CargarLineasProducto(TIBQuery& query);
  // Numbers the product lines 0, 1, 2 … and inserts them with their property
  // values (the declared detail's insert); returns their count.
  int InsertarLineas(TIBSQL& sql) override;
  // Deletes the product lines with the property values of every line of the
  // formula (the steps' lines go with their steps); returns the product lines
  // deleted.
  int EliminarLineas(TIBSQL& sql) override;
  void LimpiarLineas() override { FLineas.Limpiar(); }

  // Each process's cost recomputed and summed into COSTETOTAL and the document
  // total, then the product lines (whose unit cost derives from it).
  void CalcularTotales(TIBQuery& query) override;
  // The first number from 1 that no formula of the series holds; it becomes the
  // formula's number. Writes nothing.
  TVariant NuevoNumero(TIBQuery& query);
  // "Fórmula de Fabricacion : 0001/0000025".
  std::string GetDescripcion() const override;

 protected:
  void Numerar(TIBQuery& query, TIBSQL& sql) override;
  // The property values of every line (which no declared detail deletes).
  int EliminarFilasLineas(TIBSQL& sql) override;

 private:
  static const TDetalle& DetalleLineas();

  TConjuntoDetalle<TLineaFormula> FLineas;
};
