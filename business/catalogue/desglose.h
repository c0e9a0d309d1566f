// TDesglose: one breakdown (variant) of an article, numbered 1, 2, … within it
// (table DESGLOSE, key DESGLOSE_ and the article's code): one value per property of
// the article, its own six tariffs with their margins, factors, cost, fee, picture,
// expiry date and visibility, its stock rows (DESG_ALMACEN) and its bar codes
// (CODIGOBARRAS with its number).
//
// Ownership. The breakdown points to its article and does not own it; every
// database operation needs it (std::logic_error without one). It owns its values
// (each value in turn owns the small property object it points to, when it has
// one), its stock rows and its bar codes; each points back to the breakdown.
//
// A breakdown with a value of a property with variable values is free: it has no
// rows of its own (its stock is the article's ARTALMACEN row) and Insertar writes
// nothing. Eliminar never deletes anything: breakdowns are not deleted this way.
//
// Flags: construction and Limpiar → new; reading, Modificar and ModificarTarifas →
// loaded; Insertar → none of the three. Setting fields changes no flag: callers
// mark a breakdown modified for the set to save it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "business/catalogue/codigo_barras.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/stock.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"

class TAlmacen;
class TArticulo;

struct TDatosDesglose {
  std::int32_t Desglose = 1;
  double Tarifa1 = 0, Tarifa2 = 0, Tarifa3 = 0;
  double Tarifa1S = 0, Tarifa2S = 0, Tarifa3S = 0;
  double MargenT1 = 0, MargenT2 = 0, MargenT3 = 0;
  double MargenT1S = 0, MargenT2S = 0, MargenT3S = 0;
  double MargenComT1 = 0, MargenComT2 = 0, MargenComT3 = 0;
  double MargenComT1S = 0, MargenComT2S = 0, MargenComT3S = 0;
  double Factor = 1;
  double FactorCompra = 1;
  bool Generado = false;      // built by the combination generator; no column
  bool Seleccionado = false;  // the one chosen in the article's set; no column
  std::string Imagen;
  double CantidadSeleccionada = 0;  // kept by callers; no column
  double PrecioCoste = 0;
  double ImpTasa = 0;
  double PorTasa = 0;
  double DtoCompra = 0;
  double CosteBruto = 0;
  TDateTime FechaCad = 0;  // 0: none
  bool Visible = true;
};

class TDesglose : public TObjetoDeclarado<TDesglose, TDatosDesglose> {
 public:
  static const TRegistro<TDesglose>& Declaracion();

  TDesglose();
  ~TDesglose() override;

  // Frees the bar codes, zeroes the twelve margins, clears the expiry date and
  // makes the breakdown visible; tariffs, factors, cost, fee, picture, values and
  // stock rows stay.
  void Limpiar() override;
  // Fields of the current row (columns of a row of DESGLOSE or of the set's load;
  // FACTORCOMPRA, FECHACAD and VISIBLE only when present) and, when the row
  // carries them, its property value (PROPIEDAD_) and stock row (ALMACEN_).
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Reads this breakdown from the set's load, starting on its first row: the
  // fields, one value per property from the rows of the first warehouse and one
  // stock row per warehouse; leaves the query on the next breakdown's first row,
  // of this article or the next one (or at its end). A forward-only statement
  // reads it alike, keeping no row.
  void LeerFilas(TIBQuery& query);
  void LeerFilas(TIBSQL& query);
  // Inserts the row, its values (from the last to the first), stock rows and new
  // bar codes; a free breakdown writes nothing and returns 0. Returns the rows of
  // the breakdown's own insert.
  int Insertar(TIBSQL& sql) override;
  int Eliminar(TIBSQL&) override { return 0; }
  int ModificarTarifas(TIBSQL& sql);

  // True when `otro` is null or differs in number, a tariff, sale factor, picture,
  // cost, fee, purchase discount, gross cost or any value (count, then pairwise).
  bool Distinto(const TDesglose* otro) const;
  bool Igual(const TDesglose* otro) const { return !Distinto(otro); }
  // False when some value's property has variable values.
  bool TieneValoresFijos() const;

  TArticulo* GetArticulo() const { return FArticulo; }
  void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }
  // The owning article's code; std::logic_error without an article.
  const std::string& CodigoArticulo() const;

  TListaPropia<TValorPropiedad>& Valores() { return FValores; }
  const TListaPropia<TValorPropiedad>& Valores() const { return FValores; }
  TListaPropia<TStock>& Stocks() { return FStocks; }
  const TListaPropia<TStock>& Stocks() const { return FStocks; }
  TListaPropia<TCodigoBarras>& CodigosBarras() { return FCodigosBarras; }
  const TListaPropia<TCodigoBarras>& CodigosBarras() const { return FCodigosBarras; }
  TValorPropiedad& GetValorPropiedad(int index) const { return FValores.GetItem(index); }
  TStock& GetStock(int index) const { return FStocks.GetItem(index); }
  // Appends and points the item to this breakdown (a bar code also to its article).
  TValorPropiedad& AgregarValor(std::unique_ptr<TValorPropiedad> valor);
  TStock& AgregarStock(std::unique_ptr<TStock> stock);
  TCodigoBarras& AgregarCodigoBarras(std::unique_ptr<TCodigoBarras> codigo);
  int LimpiarValores() { return FValores.Limpiar(); }
  int LimpiarStock() { return FStocks.Limpiar(); }
  int LimpiarCodigosBarras() { return FCodigosBarras.Limpiar(); }

  // Stock rows: replaces them by the stored ones (warehouse, stock, minimum,
  // maximum) and returns their number; the index of the row of `almacen`'s code
  // (-1 when none); whether a row of that warehouse is stored.
  int CargarStock(TIBQuery& query);
  // CargarStock for each of `desgloses`, in one query per slice of their keys.
  static void CargarStockPagina(TIBQuery& query, std::span<TDesglose* const> desgloses);
  int BuscarStock(const TAlmacen& almacen) const;
  bool ExisteEnAlmacen(TIBQuery& query, const TAlmacen& almacen) const;

  // One DESG_PROP_VAL row per value, from the last value to the first; returns the
  // rows of the last insert (0 without values). A value without its property
  // object raises std::logic_error (its row would have no property).
  int InsertarValores(TIBSQL& sql) const;
  // One DESG_ALMACEN row per stock row, in order; returns the rows of the last one.
  int InsertarStock(TIBSQL& sql) const;
  // Deletes the stored stock rows of warehouses the breakdown has no row for.
  int EliminarOtrosAlmacenes(TIBSQL& sql) const;
  // EliminarOtrosAlmacenes, then per row: a stored row gets its minimum and
  // maximum written (never its stock), a missing one is inserted with its stock.
  void GuardarStock(TIBSQL& sql) const;
  // Deletes the stored bar codes of this breakdown that it no longer has.
  int EliminarOtrosCodigosBarras(TIBSQL& sql) const;
  // Inserts each bar code that no CODIGOBARRAS row carries yet (a code stored for
  // any article or breakdown is left alone); returns the rows of the last insert.
  int InsertarCodigosBarras(TIBSQL& sql);
  int GuardarCodigosBarras(TIBSQL& sql);

  // Takes `cantidad` out of the breakdown's stock in `almacen` (a negative quantity
  // puts it in). An article that does not affect stock: nothing written, true.
  // Fixed values: the breakdown's own row, false when it has none for the
  // warehouse or none is stored. Free breakdown: the article's ARTALMACEN row, by
  // the quantity times the stock formula's factor; false without that row.
  // Raises EFormulaStock for a formula that gives no quantity.
  bool DescontarStock(TIBSQL& sql, TAlmacen& almacen, double cantidad);
  // The factor of the article's stock formula for this breakdown's values: p1 …
  // pN are the descriptions of its values read as numbers ("." decimals; any other
  // text counts 0), at most 100. An empty formula gives 1; an invalid formula or a
  // variable without value raises EFormulaStock.
  double EvaluarFormulaStock() const;
  // The tariff from the cost and margin `margen` with the article's VAT types and
  // price options. A margin of 100 gives 0; a sale or purchase factor of 0 leaves
  // the price without the factor conversion.
  double CalcularTarifaDesdeMargen(double margen) const;
  // Each tariff that is not 0 recomputed from its commercial margin.
  void CalcularTarifasDesdeMargen();
  // The article's highest breakdown number + 1 (1 without breakdowns).
  int NuevoCodigoDesglose(TIBQuery& query) const;
  // "Talla: M, Color: Rojo" (names of the article's properties, else of the
  // values' own; a value without name by its description alone) and "M, Rojo",
  // each followed by " dd/mm/yyyy" of the expiry date when there are values.
  std::string GetTextoValores() const;
  std::string GetTextoValoresCorto() const;
  // The codes of its values joined by ", ", with " dd/mm/yyyy" of the expiry
  // date when it has one.
  std::string GetDescripcion() const override;

 protected:
  // Copiar: after every field (number, tariffs, margins, factors, picture, cost,
  // fee, discount, expiry, visibility, both flags, selected quantity), the article
  // pointer and the state flags; the values and stock rows are rebuilt as copies
  // pointing to this breakdown (the values without property objects); the bar
  // codes stay.
  void CopiarObjetos(const TDesglose& origen) override;
  void AntesDeGuardar() override;
  void TrasInsertar(TIBSQL& sql) override;
  // Modificar updates the row, then brings the stock rows and bar codes in line
  // (the values are never rewritten).
  void TrasModificar(TIBSQL& sql) override;

 private:
  // What a load row adds: a value when its warehouse is the first warehouse of the
  // breakdown, a stock row when its warehouse is not the last one added.
  void LeerValorYStock(TIBCustomStatement& dataset, const std::string& grupoValores, std::string& ultimoAlmacen);
  template <class Q>
  void LeerFilasDe(Q& query);
  std::string SufijoCaducidad() const;

  TArticulo* FArticulo = nullptr;
  TListaPropia<TValorPropiedad> FValores;
  TListaPropia<TStock> FStocks;
  TListaPropia<TCodigoBarras> FCodigosBarras;
};
