/*
 * Books or undoes one side of a line's stock movement through a single warehouse object rebound to
 * each article in turn. PrepararAlmacenStock must run first: it gives that object its code and
 * owner and, when booking, makes sure the line's article has a stored row. MoverLadoStock then
 * issues the decrements for article, components and breakdown. TFilasArtAlmacen replaces a lookup
 * per line with one read, kept in step with the rows inserted later.
 */
#include "business/lines/movimiento_stock.h"

#include <memory>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/subfamilia.h"
#include "business/lines/linea_almacen.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The breakdown's stock row in `w`: added to its rows where it holds none, and
// inserted where the table holds none either.
void AsegurarFilaDesglose(TDesglose& desglose, const TAlmacen& w, const TMovimientoStock& m) {
  if (desglose.BuscarStock(w) >= 0) return;
  auto fila = std::make_unique<TStock>();
  fila->CodigoAlmacen() = w.Datos().Almacen;
  TStock& nueva = desglose.AgregarStock(std::move(fila));
  if (!desglose.ExisteEnAlmacen(m.query, w)) nueva.Insertar(m.sql);
}

}  // namespace

void TFilasArtAlmacen::Preparar(TIBQuery& query, const std::string& sqlArticulos) {
  query.Close();
  // The outer join keeps articles with no warehouse row, which come back with a null ALMACEN_;
  // Recorrer can thus tell them from articles not read.
  query.SQL().SetText("SELECT L.ARTICULO_, AA.ALMACEN_ FROM (" + sqlArticulos +
                      ") L LEFT OUTER JOIN ARTALMACEN AA ON AA.ARTICULO_ = L.ARTICULO_");
}

void TFilasArtAlmacen::Recorrer(TIBQuery& query) {
  query.Open();
  for (; !query.Eof(); query.Next()) {
    std::string articulo = WithoutTrailingSpaces(query.Fields(0).AsString());
    // This copies `articulo`, so it has to come before the move into FArticulos below.
    if (!query.Fields(1).IsNull()) FFilas.emplace(articulo, WithoutTrailingSpaces(query.Fields(1).AsString()));
    FArticulos.insert(std::move(articulo));
  }
  query.Close();
}

// With A1 read as stored in 01 only, (A1, 01) gives true, (A1, 02) false, and an unread B7
// nullopt.
std::optional<bool> TFilasArtAlmacen::Existe(const std::string& articulo, const std::string& almacen) const {
  std::string codigo = WithoutTrailingSpaces(articulo);
  if (!FArticulos.contains(codigo)) return std::nullopt;
  return FFilas.contains({std::move(codigo), WithoutTrailingSpaces(almacen)});
}

void TFilasArtAlmacen::Anotar(const std::string& articulo, const std::string& almacen) {
  FFilas.emplace(WithoutTrailingSpaces(articulo), WithoutTrailingSpaces(almacen));
}

void PrepararAlmacenStock(TAlmacen& w, const TAlmacen& respaldo, TArticulo& articulo, const TMovimientoStock& m) {
  w.SetArticulo(nullptr);
  if (w.Datos().Almacen.empty()) w.Copiar(respaldo);
  w.SetArticulo(&articulo);
  w.Datos().Sincronizado = false;
  if (!m.reservar) return;
  if (articulo.GetSubFamilia() != nullptr && articulo.GetFamilia() != nullptr)
    articulo.GetSubFamilia()->SetFamilia(articulo.GetFamilia());
  const std::string& codigo = articulo.Datos().Articulo;
  const std::string& almacen = w.Datos().Almacen;
  const std::optional<bool> sabido = m.filas != nullptr ? m.filas->Existe(codigo, almacen) : std::nullopt;
  if (sabido ? *sabido : articulo.ExisteEnAlmacen(m.query, almacen)) return;
  w.InsertarArtAlmacen(m.sql);
  // Without this note, a later line with the same article and warehouse would still be told the
  // row is missing and insert it again.
  if (m.filas != nullptr) m.filas->Anotar(codigo, almacen);
}

void MoverLadoStock(TLineaAlmacen& linea, TAlmacen& w, const TAlmacen& respaldo, std::optional<double> articulo,
                    double componentes, bool porFactor, TDesglose* desglose, double cantidadDesglose,
                    const TMovimientoStock& m) {
  PrepararAlmacenStock(w, respaldo, linea.GetArticulo(), m);
  if (articulo) w.DescontarStock(m.sql, *articulo);
  if (const auto* pack = dynamic_cast<const TPack*>(linea.GetKit())) {
    for (int i = 0; i < pack->GetCountComponentes(); ++i) {
      TArticulo& componente = pack->GetComponente(i);
      w.SetArticulo(&componente);
      // With `componentes` 2 and a factor of 3, 6 units leave with `porFactor` and 2 without it.
      w.DescontarStock(m.sql, porFactor ? componentes * componente.Datos().Factor : componentes);
    }
  }
  w.SetArticulo(nullptr);
  if (desglose == nullptr) return;
  if (m.reservar && desglose->TieneValoresFijos()) AsegurarFilaDesglose(*desglose, w, m);
  desglose->DescontarStock(m.sql, w, cantidadDesglose);
}
