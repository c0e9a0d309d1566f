// One side of a warehouse line's stock movement, shared by the documents that
// book their lines' stock (stock counts, transfers, repair orders): through a
// warehouse object bound in turn to the line's article, its pack's components
// and its selected breakdown, in ARTALMACEN and DESG_ALMACEN. Positive
// quantities leave the warehouse, negative ones enter it. Undoing creates no
// rows. Database errors reach the caller.
#pragma once

#include <optional>

#include "platform/db/ibx.h"

class TAlmacen;
class TArticulo;
class TDesglose;
class TLineaAlmacen;

struct TMovimientoStock {
  TIBSQL& sql;
  TIBQuery& query;  // the lookups
  bool reservar;    // booking, not undoing
};

// Makes `w` the warehouse of the line's movement: a copy of `respaldo` when it
// names none, the line's article as its owner and not synchronised; when booking,
// the article's subfamily linked to its family and its ARTALMACEN row inserted
// where it has none.
void PrepararAlmacenStock(TAlmacen& w, const TAlmacen& respaldo, TArticulo& articulo, const TMovimientoStock& m);

// Through `w`: the article's own row by `articulo` when given, each component of
// the line's pack by `componentes` (times the component's factor with
// `porFactor`), and `desglose`, when given, by `cantidadDesglose` (its row added
// and inserted first when booking a breakdown of fixed values that has none).
void MoverLadoStock(TLineaAlmacen& linea, TAlmacen& w, const TAlmacen& respaldo, std::optional<double> articulo,
                    double componentes, bool porFactor, TDesglose* desglose, double cantidadDesglose,
                    const TMovimientoStock& m);
