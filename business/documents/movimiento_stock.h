// The movement of one stock line's quantity through one of its warehouses, in
// ARTALMACEN (the article's row, and each pack component's where it has one) and
// DESG_ALMACEN (the selected breakdown's row, or for a breakdown with a freely
// typed value the article's row by the stock formula), one relative statement
// per row. The documents that book line by line share it: stock counts and
// transfers (partes_almacen_stock.cpp) and production reports.
#pragma once

#include <optional>

class TAlmacen;
class TArticulo;
class TDesglose;
class TIBQuery;
class TIBSQL;
class TLineaVenta;

struct TMovimientoStock {
  TIBSQL& sql;
  TIBQuery& query;  // the lookups
  bool reservar;    // booking, not undoing
};

// Makes `w` the warehouse of the line's movement: a copy of `respaldo` when it
// names none, the line's article as its owner and not synchronised; when booking,
// the article's subfamily linked to its family and its ARTALMACEN row inserted
// where it has none.
void PrepararAlmacenMovimiento(TAlmacen& w, const TAlmacen& respaldo, TArticulo& articulo, const TMovimientoStock& m);

// The breakdown's stock row in `w`: added to its rows where it holds none, and
// inserted where the table holds none either.
void AsegurarFilaDesglose(TDesglose& desglose, const TAlmacen& w, const TMovimientoStock& m);

// One side of a line's movement through `w` (positive quantities leave it,
// negative ones enter): the article's own row by `articulo` when given, each
// component of the line's pack by `componentes` (times the component's factor
// with `porFactor`), and `desglose`, when given, by `cantidadDesglose` (its row
// made first when booking a breakdown of fixed values).
void MoverLadoStock(TLineaVenta& linea, TAlmacen& w, const TAlmacen& respaldo, std::optional<double> articulo,
                    double componentes, bool porFactor, TDesglose* desglose, double cantidadDesglose,
                    const TMovimientoStock& m);
