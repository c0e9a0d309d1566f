// TProceso: a production process (table PROCESOFABRICACION, integer key
// PROCESOFABRICACION_): master data, and a step of a production report or of a
// production formula, whose lines it owns: the raw materials a report's step
// consumes, the raw-material lines of a formula's step, and the labour, machine
// and other-item cost lines of either. A step belongs to one report or one
// formula (not owned), never to both; a master-data process to neither. Each
// line it makes points back to it.
//
// Line numbers. A raw material or formula line of process C is numbered
// C x 100 + its position in its list + 1 when made (also when loaded, whatever
// the row held); the cost lines carry none. Limpiar keeps the owners. A code whose numbers do not fit 32
// bits is refused where it is set or a line numbered: "El proceso C no es
// válido."; a report or formula refuses to save a step of more than 99 lines of
// one stock kind (ComprobarPasos), so numbers never run into the next code's.
//
// The step row. A step is stored in its owner's step table (PARTE_PROCESO of a
// report, FORMULA_PROCESO of a formula: DeclaracionPaso, variants TTablaCoste)
// with its cost and observations, and its lines under the owner's key. The
// steps are a declared detail of their owner (TPaso items, .HijasPor the
// process code) and their machine, labour and other-item lines its child rows
// (.Hijas), written and deleted by the declaration, and so are the stock lines
// (a report's raw materials, a formula's lines of TIPO_ 0, each named by the
// number its process gave it): each writes its property values and formula link
// after its row (its TrasInsertar), which the owner deletes with its lines.
//
// Loading. The steps load with their owner, through its declaration of them
// (TDocumentoPasos): each step row joined with the catalogue, then each kind of
// line of the page's steps in one statement: cost lines left-joined with their
// operator, machine or item (a line whose master row is gone still loads), stock
// lines in NUM_LIN order with their pack and breakdown rebuilt
// (desglose_linea.h); then each step's cost from its lines. Nothing is caught:
// database errors reach the caller, which rolls back.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "business/core/conjunto_detalle.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/production/desglose_linea.h"
#include "business/production/linea_coste.h"
#include "business/production/linea_formula.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"

class TDocumento;
class TDeclaracion;
class TFormulaFabricacion;
class TPaginaDocumentos;
class TParteFabricacion;

class TPaso;

struct TDatosProceso {
  std::int32_t ProcesoFabricacion = 0;
  std::string Descripcion;
  double CosteTotal = 0;  // the step's cost within its report or formula
  std::string Observaciones;
  // What CalcularCosteTotal sums, by kind (not stored).
  double CosteMateriaPrima = 0;
  double CosteFormula = 0;
  double CosteManoObra = 0;
  double CosteMaquinaria = 0;
  double CosteOtros = 0;
};

class TProceso : public TObjetoDeclarado<TProceso, TDatosProceso> {
 public:
  // The most raw-material (or formula) lines a saved step holds.
  static constexpr int kMaximoLineas = 99;
  // The highest code NuevoCodigo gives.
  static constexpr std::int32_t kCodigoMaximo = 9999;

  // The catalogue row.
  static const TRegistro<TProceso>& Declaracion();
  // The step row: TIPO_ (report only), SERIE_ and NUMERO_ of the owner,
  // PROCESOFABRICACION_, COSTETOTAL and OBSERVACIONES (empty text when empty).
  static const TRegistro<TProceso>& DeclaracionPaso();

  TProceso();
  ~TProceso() override;

  // The first code from 1 that the catalogue leaves free, walked up to 9999 at
  // most (9999 itself when every code below is taken, whether it is or not).
  TVariant NuevoCodigo(TIBQuery& query) override;
  void SetCodigo(const TVariant& codigo) override;
  // The code; "El proceso N no es válido." for one whose line numbers do not fit.
  void SetProcesoFabricacion(std::int32_t proceso);
  std::int32_t GetProcesoFabricacion() const { return Datos().ProcesoFabricacion; }

  TParteFabricacion* GetParte() const { return FParte; }
  void SetParte(TParteFabricacion* parte) { FParte = parte; }
  TFormulaFabricacion* GetFormula() const { return FFormula; }
  void SetFormula(TFormulaFabricacion* formula) { FFormula = formula; }
  // The step's owner, whichever kind.
  void SetDueno(TParteFabricacion* parte) { FParte = parte; }
  void SetDueno(TFormulaFabricacion* formula) { FFormula = formula; }
  // The report, else the formula; null for a master-data process.
  const TDocumento* Dueno() const;

  TConjuntoDetalle<TLineaMateriaPrima>& LineasMateriaPrima() { return FLineasMateriaPrima; }
  TConjuntoDetalle<TLineaFormula>& LineasFormula() { return FLineasFormula; }
  TConjuntoDetalle<TLineaManoObra>& LineasManoObra() { return FLineasManoObra; }
  TConjuntoDetalle<TLineaMaquinaria>& LineasMaquinaria() { return FLineasMaquinaria; }
  TConjuntoDetalle<TLineaOtros>& LineasOtros() { return FLineasOtros; }
  const TConjuntoDetalle<TLineaMateriaPrima>& LineasMateriaPrima() const { return FLineasMateriaPrima; }
  const TConjuntoDetalle<TLineaFormula>& LineasFormula() const { return FLineasFormula; }
  const TConjuntoDetalle<TLineaManoObra>& LineasManoObra() const { return FLineasManoObra; }
  const TConjuntoDetalle<TLineaMaquinaria>& LineasMaquinaria() const { return FLineasMaquinaria; }
  const TConjuntoDetalle<TLineaOtros>& LineasOtros() const { return FLineasOtros; }

  // A new line of that kind, appended and owned, pointing to this process; a
  // raw material (with the process's report) or a formula line numbered.
  TLineaMateriaPrima& NuevaLineaMateriaPrima();
  TLineaFormula& NuevaLineaFormula();
  TLineaManoObra& NuevaLineaManoObra();
  TLineaMaquinaria& NuevaLineaMaquinaria();
  TLineaOtros& NuevaLineaOtros();
  // Each frees the lines of its list; returns how many there were.
  int LimpiarLineasMateriaPrima() { return FLineasMateriaPrima.Limpiar(); }
  int LimpiarLineasFormula() { return FLineasFormula.Limpiar(); }
  int LimpiarLineasManoObra() { return FLineasManoObra.Limpiar(); }
  int LimpiarLineasMaquinaria() { return FLineasMaquinaria.Limpiar(); }
  int LimpiarLineasOtros() { return FLineasOtros.Limpiar(); }

  // The kinds' subtotals and COSTETOTAL, their unrounded sum: raw materials' and
  // formula lines' IMPORTETOTAL, the cost lines' COSTETOTAL. Returns COSTETOTAL.
  double CalcularCosteTotal();
  // Writes every line under the owner by its declaration of its steps, keeping
  // the stock lines' numbers: raw materials (a report's) or formula lines (a
  // formula's), then machines, labour, other items. Returns the lines written
  // (none without an owner).
  int InsertarLineas(TIBSQL& sql);

  // A step of its owner's load: its row (joined with the catalogue's
  // description) read in the owner's `tabla`, its lines' rows to follow, read with
  // `pagina` (null for a single load).
  void LeerFilaPaso(TIBCustomStatement& fila, TTablaCoste tabla, TPaginaDocumentos* pagina);
  // Once its lines are read: their breakdowns selected, its cost recomputed.
  void TerminarLectura();
  // The steps' costs recomputed and summed, in list order.
  static double CosteTotalPasos(const TConjuntoDetalle<TPaso>& procesos);
  // The detail of the steps in the declaration of their owner `dueno`
  // (std::logic_error where it declares none).
  static const TDetalle& DetallePasos(const TDeclaracion& dueno);

  // Refuses, before anything is written, steps of one document that repeat a
  // process ("<documento> incluye el proceso 4 más de una vez.", `documento`
  // being "La fórmula de fabricación" or "El parte de fabricación") or hold more
  // than 99 raw-material or formula lines ("El proceso 4 tiene más de 99 líneas
  // de materia prima.").
  static void ComprobarPasos(const TConjuntoDetalle<TPaso>& procesos, std::string_view documento);

 protected:
  void TrasLimpiar() override;

 private:
  // "El proceso N no es válido." unless `proceso` numbers its lines within 32 bits.
  static void ComprobarCodigo(std::int64_t proceso);
  // The owner's table variant of the step's rows; the report's when it has both.
  TTablaCoste Tabla() const;
  template <class L>
  L& NuevaLineaCoste(TConjuntoDetalle<L>& lista);
  // What a load of the step keeps while its lines' rows are read.
  TLecturaLineasStock& Lectura(TIBCustomStatement& fila);
  // The readers of its lines' rows (DeclaracionPaso's loads of its lines).
  static void LeerMateriaPrima(TProceso* paso, TLineaMateriaPrima& linea, TIBCustomStatement& fila, bool primera);
  static void LeerLineaFormula(TProceso* paso, TLineaFormula& linea, TIBCustomStatement& fila, bool primera);
  template <class L>
  static void LeerCoste(TProceso* paso, L& linea, TIBCustomStatement& fila, bool primera);

  TParteFabricacion* FParte = nullptr;
  TFormulaFabricacion* FFormula = nullptr;
  TConjuntoDetalle<TLineaOtros> FLineasOtros;
  TConjuntoDetalle<TLineaMaquinaria> FLineasMaquinaria;
  TConjuntoDetalle<TLineaManoObra> FLineasManoObra;
  TConjuntoDetalle<TLineaMateriaPrima> FLineasMateriaPrima;
  TConjuntoDetalle<TLineaFormula> FLineasFormula;
  std::unique_ptr<TLecturaLineasStock> FLectura;  // while a load reads its lines
};

// A step as an item of its owner's list of steps: its declaration is the step
// row's (DeclaracionPaso).
class TPaso : public TProceso {
 public:
  static const TRegistro<TProceso>& Declaracion() { return DeclaracionPaso(); }
};
