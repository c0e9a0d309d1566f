// One side of a warehouse line's stock movement, shared by the documents that
// book their lines' stock (stock counts, transfers, repair orders): through a
// warehouse object bound in turn to the line's article, its pack's components
// and its selected breakdown, in ARTALMACEN and DESG_ALMACEN. Positive
// quantities leave the warehouse, negative ones enter it. Undoing creates no
// rows. Database errors reach the caller.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/db/ibx.h"

class TAlmacen;
class TArticulo;
class TDesglose;
class TLineaAlmacen;

// The ARTALMACEN rows of the articles a document's stored lines name, read once
// for all its lines: of an article read, a warehouse is stored or not as the read
// found it (and as the booking inserts it); any other article is looked up alone.
class TFilasArtAlmacen {
 public:
  // `sqlArticulos` selects the ARTICULO_ codes of the document's stored lines
  // with the parameters `enlazar` binds; one statement.
  template <class F>
  void Leer(TIBQuery& query, const std::string& sqlArticulos, F&& enlazar) {
    Preparar(query, sqlArticulos);
    enlazar(query);
    Recorrer(query);
  }
  // Empty for an article not read.
  std::optional<bool> Existe(const std::string& articulo, const std::string& almacen) const;
  void Anotar(const std::string& articulo, const std::string& almacen);

 private:
  void Preparar(TIBQuery& query, const std::string& sqlArticulos);
  void Recorrer(TIBQuery& query);

  std::set<std::string, std::less<>> FArticulos;
  std::set<std::pair<std::string, std::string>> FFilas;
};

struct TMovimientoStock {
  TIBSQL& sql;
  TIBQuery& query;  // the lookups
  bool reservar;    // booking, not undoing
  TFilasArtAlmacen* filas = nullptr;  // the rows read for the whole document, if any
};

// Makes `w` the warehouse of the line's movement: a copy of `respaldo` when it
// names none, the line's article as its owner and not synchronised; when booking,
// the article's subfamily linked to its family and its ARTALMACEN row inserted
// where it has none (known from `m.filas` where they hold the article).
void PrepararAlmacenStock(TAlmacen& w, const TAlmacen& respaldo, TArticulo& articulo, const TMovimientoStock& m);

// Through `w`: the article's own row by `articulo` when given, each component of
// the line's pack by `componentes` (times the component's factor with
// `porFactor`), and `desglose`, when given, by `cantidadDesglose` (its row added
// and inserted first when booking a breakdown of fixed values that has none).
void MoverLadoStock(TLineaAlmacen& linea, TAlmacen& w, const TAlmacen& respaldo, std::optional<double> articulo,
                    double componentes, bool porFactor, TDesglose* desglose, double cantidadDesglose,
                    const TMovimientoStock& m);
