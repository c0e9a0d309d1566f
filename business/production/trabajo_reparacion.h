// TTrabajoReparacion: a repair job. As master data, a row of the shop's job
// catalogue (table TRABAJO_REPARACION, integer key TRABAJO_): a description, the
// article the work is invoiced under, remarks and whether it is active (stored
// 'S'/'N'). Inside a repair order (not owned; set by the order), one job line of
// it: invoice texts, cost and sale totals, and four owned lists of lines — raw
// materials consumed (stock lines of the order), machine time, labour and other
// items — which reach the order's key, customer and series through the job.
//
// Ownership. The job owns its lines and its article with the article's
// subfamily, family, VAT type, unit and supplier objects (a page's jobs share
// the article: CargarArticulo). Lines are only made by the job's NuevaLinea…
// operations, and point back to it.
//
// Line numbers. A stored line of a job of code C is numbered C x 1000 + its
// position in its list (1…999), each kind on its own; a raw material that is
// not stored yet carries the provisional C x 100 + its position. A job holds
// at most 999 lines of one kind, and its code must leave these numbers within
// 32 bits: "El trabajo C no es válido." where a code is set or a line numbered.
//
// Loading. The catalogue row reads its own columns and lets the article read
// itself only when the row carries the article's columns (a row joined with
// ARTICULO); Consultar then loads the article completely by code. Inside an
// order the job is an item of the order's declared detail (TTrabajoOrden,
// DeclaracionEnOrden): its row and its four kinds of lines, its child rows
// named by TRABAJO_, are loaded, written and deleted by that detail
// (orden_reparacion_trabajos.cpp). Nothing is caught: database errors reach the
// caller, which rolls back.
//
// Totals. CalcularTotales recomputes every line in the direction it is given
// (upward inside the repair order's totals, to nearest otherwise) and sums them;
// the cost total is rounded to two decimals once, the sale total and the base
// are sums of per-kind subtotals rounded to two decimals (halves away from
// zero, in extended precision); the subtotals stay unrounded. Nothing is set on
// the thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/articulo_con_objetos.h"
#include "business/core/conjunto_detalle.h"
#include "business/core/objeto_declarado.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/core/maestro_compartido.h"
#include "platform/rtl/directed_rounding.h"

class TOrdenReparacion;

class TDesglose;
class TPaginaDocumentos;

// A raw material as a child row of its job: after its row, the property values
// of its selected breakdown.
class TMateriaTrabajo : public TLineaMateriaPrima {
 public:
  TMateriaTrabajo();
  ~TMateriaTrabajo() override;

  void TrasInsertar(TIBSQL& sql);
  // Its breakdown rebuilt from its rows as a load reads them (desglose_linea.h):
  // begun on its first row, each row's value added, ended (selected) once its
  // rows are read; ending without a beginning does nothing. On a page, a line
  // begun with `claveArticulo` (what its article is before the breakdown) that
  // selects a copy of one of the page's breakdowns shares its article with the
  // page's lines of the same key and breakdown.
  void EmpezarDesglose(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaDocumentos* pagina,
                       std::string claveArticulo = {});
  void AgregarValorDesglose(TIBCustomStatement& fila);
  void TerminarDesglose(TIBQuery& auxiliar, TPaginaDocumentos* pagina);

 private:
  std::unique_ptr<TDesglose> FDesgloseLeido;
  std::string FClaveArticulo;
};

struct TDatosTrabajoReparacion {
  std::int32_t Trabajo = 0;
  std::string Descripcion;
  std::string Observaciones;
  double CosteTotal = 0;  // computed, or as stored in the order
  double VentaTotal = 0;
  double VentaOtros = 0;
  double VentaMateriaPrima = 0;
  double VentaManoObra = 0;
  double VentaMaquinaria = 0;
  double BaseTotal = 0;
  double BaseOtros = 0;
  double BaseMateriaPrima = 0;
  double BaseManoObra = 0;
  double BaseMaquinaria = 0;
  std::string ConceptoFactura;
  std::string ComentarioFactura;
  std::string TextoAmpFactura;
  bool Activo = true;
  double CosteMateriaPrima = 0;
  double CosteManoObra = 0;
  double CosteMaquinaria = 0;
  double CosteOtros = 0;
};

class TTrabajoReparacion : public TObjetoDeclarado<TTrabajoReparacion, TDatosTrabajoReparacion> {
 public:
  // The most lines of one kind a job holds.
  static constexpr int kMaximoLineas = 999;
  // The highest code NuevoCodigo gives.
  static constexpr std::int32_t kCodigoMaximo = 9999;

  static const TRegistro<TTrabajoReparacion>& Declaracion();
  // The job as a row of its repair order (ORDEN_TRABAJO), with the clients' keys.
  static const TRegistro<TTrabajoReparacion>& DeclaracionEnOrden();

  TTrabajoReparacion();
  ~TTrabajoReparacion() override;

  // Clears the record (BaseTotal and the base subtotals stay), the article and
  // the lines; the order stays.
  void Limpiar() override;
  // The first code from 1 that the sorted codes leave free, walked up to 9999 at
  // most (never more, taken or not).
  TVariant NuevoCodigo(TIBQuery& query) override;
  // The job joined with its article, then the article's complete load by its
  // code; returns the rows found (0 leaves the job as it was).
  int Consultar(TIBQuery& query) override;
  void SetCodigo(const TVariant& codigo) override;
  // The code; "El trabajo N no es válido." for one whose line numbers do not fit.
  void SetTrabajo(std::int32_t trabajo);

  TOrdenReparacion* GetOrden() const { return FOrden; }
  void SetOrden(TOrdenReparacion* orden) { FOrden = orden; }
  // The article to change (the job's own: a shared one is copied first).
  TArticulo& GetArticulo() { return FArticulo.Cambiar().Articulo(); }
  const TArticulo& GetArticulo() const { return FArticulo.Leer().Articulo(); }
  // The article of the job's code complete, as `pagina` loads it, shared with
  // the page's other jobs of that article.
  void CargarArticulo(TPaginaDocumentos& pagina, TIBQuery& query);

  TConjuntoDetalle<TMateriaTrabajo>& LineasMateriaPrima() { return FLineasMateriaPrima; }
  TConjuntoDetalle<TLineaMaquinaria>& LineasMaquinaria() { return FLineasMaquinaria; }
  TConjuntoDetalle<TLineaManoObra>& LineasManoObra() { return FLineasManoObra; }
  TConjuntoDetalle<TLineaOtros>& LineasOtros() { return FLineasOtros; }
  const TConjuntoDetalle<TMateriaTrabajo>& LineasMateriaPrima() const { return FLineasMateriaPrima; }
  const TConjuntoDetalle<TLineaMaquinaria>& LineasMaquinaria() const { return FLineasMaquinaria; }
  const TConjuntoDetalle<TLineaManoObra>& LineasManoObra() const { return FLineasManoObra; }
  const TConjuntoDetalle<TLineaOtros>& LineasOtros() const { return FLineasOtros; }

  // A new line of that kind, appended and owned: a raw material numbered
  // provisionally; a cost line with a copy of the article's VAT type.
  TLineaMateriaPrima& NuevaLineaMateriaPrima();
  TLineaMaquinaria& NuevaLineaMaquinaria();
  TLineaManoObra& NuevaLineaManoObra();
  TLineaOtros& NuevaLineaOtros();
  // Each frees the lines of its list; returns how many there were.
  int LimpiarLineasMateriaPrima() { return FLineasMateriaPrima.Limpiar(); }
  int LimpiarLineasMaquinaria() { return FLineasMaquinaria.Limpiar(); }
  int LimpiarLineasManoObra() { return FLineasManoObra.Limpiar(); }
  int LimpiarLineasOtros() { return FLineasOtros.Limpiar(); }

  // Numbers the four lists (NUM_LIN and NUMLIN: the code x 1000 + the position
  // in the list) and points them to the job; "El trabajo N tiene más de 999
  // líneas de un mismo tipo." (or "El trabajo N no es válido.") before anything
  // is numbered.
  void NumerarLineas();
  // NumerarLineas, then the four lists stored in the order's rows as the order's
  // detail writes them (raw materials, then machines, labour and other items);
  // returns the lines stored. Needs the order.
  int InsertarLineas(TIBSQL& sql);
  // Recomputes every line and the job's totals (see above); returns the unrounded
  // sum of the line costs.
  double CalcularTotales(RoundingDirection direccion = RoundingDirection::Nearest);

  // NUMLIN of the job's row in its order (its position from 1 when stored; as
  // read when loaded).
  std::int32_t NumeroLinea() const { return FNumLin; }
  void Numerar(int posicion) { FNumLin = posicion; }

 protected:
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasLimpiar() override;

 private:
  // "El trabajo N no es válido." unless `trabajo` numbers its lines within 32 bits.
  static void ComprobarCodigo(std::int64_t trabajo);
  template <class L>
  L& NuevaLineaCoste(TConjuntoDetalle<L>& lista);

  TMaestroCompartido<TArticuloConObjetos> FArticulo;
  TOrdenReparacion* FOrden = nullptr;
  TConjuntoDetalle<TLineaOtros> FLineasOtros;
  TConjuntoDetalle<TMateriaTrabajo> FLineasMateriaPrima;
  TConjuntoDetalle<TLineaMaquinaria> FLineasMaquinaria;
  TConjuntoDetalle<TLineaManoObra> FLineasManoObra;
  std::int32_t FNumLin = 0;
};

// A job as an item of its order's detail: its declaration is the order's row's
// (DeclaracionEnOrden).
class TTrabajoOrden : public TTrabajoReparacion {
 public:
  static const TRegistro<TTrabajoReparacion>& Declaracion() { return DeclaracionEnOrden(); }
};
