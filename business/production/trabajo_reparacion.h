// TTrabajoReparacion: a repair job. As master data, a row of the shop's job
// catalogue (table TRABAJO_REPARACION, integer key TRABAJO_): a description, the
// article the work is invoiced under, remarks and whether it is active (stored
// 'S'/'N'). Inside a repair order (not owned; set by the order), one job line of
// it: invoice texts, cost and sale totals, and four owned lists of lines — raw
// materials consumed (stock lines of the order), machine time, labour and other
// items — which reach the order's key, customer and series through the job.
//
// Ownership. The job owns its lines and its article with the article's
// subfamily, family, VAT type, unit and supplier objects. Lines are only made by
// the job's NuevaLinea… operations, and point back to it.
//
// Line numbers. A stored line of a job of code C is numbered C x 1000 + its
// position in its list (1…999), each kind on its own; a raw material that is
// not stored yet carries the provisional C x 100 + its position. A job holds
// at most 999 lines of one kind, and its code must leave these numbers within
// 32 bits: "El trabajo C no es válido." where a code is set or a line numbered.
//
// Loading. The catalogue row reads its own columns and lets the article read
// itself only when the row carries the article's columns (a row joined with
// ARTICULO); Consultar then loads the article completely by code. The four line
// loaders need the order and read the job's rows of the order; see the .cpp.
// Nothing is caught: database errors reach the caller, which rolls back.
//
// Totals. CalcularTotales recomputes every line in the direction it is given
// (upward inside the repair order's totals, to nearest otherwise) and sums them;
// the cost total is rounded to two decimals once, the sale total and the base
// are sums of per-kind subtotals rounded to two decimals (halves away from
// zero, in extended precision); the subtotals stay unrounded. Nothing is set on
// the thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "business/catalogue/articulo_con_objetos.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "platform/rtl/directed_rounding.h"

class TOrdenReparacion;
class TPaginaVenta;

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
  TArticulo& GetArticulo() { return FArticulo.Articulo(); }
  const TArticulo& GetArticulo() const { return FArticulo.Articulo(); }

  TListaPropia<TLineaMateriaPrima>& LineasMateriaPrima() { return FLineasMateriaPrima; }
  TListaPropia<TLineaMaquinaria>& LineasMaquinaria() { return FLineasMaquinaria; }
  TListaPropia<TLineaManoObra>& LineasManoObra() { return FLineasManoObra; }
  TListaPropia<TLineaOtros>& LineasOtros() { return FLineasOtros; }
  const TListaPropia<TLineaMateriaPrima>& LineasMateriaPrima() const { return FLineasMateriaPrima; }
  const TListaPropia<TLineaMaquinaria>& LineasMaquinaria() const { return FLineasMaquinaria; }
  const TListaPropia<TLineaManoObra>& LineasManoObra() const { return FLineasManoObra; }
  const TListaPropia<TLineaOtros>& LineasOtros() const { return FLineasOtros; }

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

  // Numbers and stores the four lists in the order's rows (raw materials, then
  // machines, labour and other items); returns the lines stored. A list of more
  // than 999 lines is refused before anything is written: "El trabajo N tiene
  // más de 999 líneas de un mismo tipo.".
  int InsertarLineas(TIBSQL& sql);
  // Recomputes every line and the job's totals (see above); returns the unrounded
  // sum of the line costs.
  double CalcularTotales(RoundingDirection direccion = RoundingDirection::Nearest);

  // Each replaces its list by the job's stored lines in the order and returns
  // the rows read; without an order they load nothing and return 0.
  virtual int CargarLineasMateriaPrima(TIBQuery& query);
  virtual int CargarLineasManoObra(TIBQuery& query);
  virtual int CargarLineasMaquinaria(TIBQuery& query);
  virtual int CargarLineasOtros(TIBQuery& query);
  // The four kinds of lines of `trabajos` (each with its order set), appended,
  // in one statement per table and slice of their orders' keys; what the lines
  // name (articles, packs, breakdowns, operators' units) read once for `pagina`.
  static void CargarLineasPagina(TIBQuery& query, std::span<TTrabajoReparacion* const> trabajos,
                                 TPaginaVenta& pagina);

 protected:
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasLimpiar() override;

 private:
  // A raw-material line from the current row on, its rows read (the query left
  // on the next line's first row); its article read once for `pagina` when set.
  void LeerLineaMateriaPrima(TIBQuery& query, TIBQuery& auxiliar, TPaginaVenta* pagina = nullptr);
  // "El trabajo N no es válido." unless `trabajo` numbers its lines within 32 bits.
  static void ComprobarCodigo(std::int64_t trabajo);
  template <class L>
  L& NuevaLineaCoste(TListaPropia<L>& lista);
  // Replaces `lista` by the job's rows of kind L in the order, in NUMLIN order
  // (rows without one last, in storage order).
  template <class L>
  int CargarLineasCoste(TIBQuery& query, TListaPropia<L>& lista, L& (TTrabajoReparacion::*nueva)());

  TArticuloConObjetos FArticulo;
  TOrdenReparacion* FOrden = nullptr;
  TListaPropia<TLineaOtros> FLineasOtros;
  TListaPropia<TLineaMateriaPrima> FLineasMateriaPrima;
  TListaPropia<TLineaMaquinaria> FLineasMaquinaria;
  TListaPropia<TLineaManoObra> FLineasManoObra;
};
