/*
 * Keeps the breakdowns of one article: loads them with their values and stock, generates the
 * missing combinations of property values, and saves, searches and selects them. Cargar reads the
 * stored rows, lets Completar add what GenerarDesgloses produces and the table lacks, then sorts
 * by number and attaches bar codes. Page loads build their statements in ConsultasPagina and feed
 * rows or ready breakdowns to CargarDeFilas or CargarLeidos. The list owns its breakdowns but not
 * the article, which must be set before loading, generating or saving.
 */
#include "business/catalogue/conjunto_desgloses.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "business/catalogue/articulo.h"
#include "business/core/consulta.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Gives `valor` a property object of its own carrying the identity of `origen`.
void AdjuntarPropiedad(TValorPropiedad& valor, const TPropiedad& origen, bool conValoresVariables) {
  // The value gets a new property object, so later changes to the source property do not reach it.
  // The identity is copied, not the property's list of values.
  TDatosPropiedad& p = valor.CrearPropiedad().Datos();
  p.Propiedad = origen.Datos().Propiedad;
  p.Nombre = origen.Datos().Nombre;
  p.Descripcion = origen.Datos().Descripcion;
  if (conValoresVariables) p.ValoresVariables = origen.Datos().ValoresVariables;
}

// A copy of `origen`, each value with a property object of its own.
std::unique_ptr<TDesglose> CopiaDesglose(const TDesglose& origen) {
  auto copia = std::make_unique<TDesglose>();
  copia->Copiar(origen);
  for (int j = 0; j < origen.Valores().GetCount(); ++j)
    if (const TPropiedad* propiedad = origen.GetValorPropiedad(j).GetPropiedad())
      AdjuntarPropiedad(copia->GetValorPropiedad(j), *propiedad, true);
  return copia;
}

// The candidate `d` matches the breakdown searched for, `otro`, as `como` compares
// them.
bool MismosValores(const TDesglose& d, const TDesglose& otro, TCompararValores como) {
  // Compares just the positions the searched breakdown has, a missing one counting as blank.
  // Searching for "R" finds a candidate with "R" and "M", and searching for "R" and a blank finds
  // one with "R" alone. A searched breakdown without values matches the first candidate.
  if (como == TCompararValores::CodigosDelBuscado) {
    for (int k = 0; k < otro.Valores().GetCount(); ++k) {
      const std::string_view suyo =
          k < d.Valores().GetCount() ? Trim(d.GetValorPropiedad(k).Datos().Valor) : std::string_view();
      if (suyo != Trim(otro.GetValorPropiedad(k).Datos().Valor)) return false;
    }
    return true;
  }
  const int n = d.Valores().GetCount();
  // The other modes need the same number of values, in the same order, and two breakdowns without
  // values do not match.
  if (n == 0 || n != otro.Valores().GetCount()) return false;
  for (int i = 0; i < n; ++i) {
    const TValorPropiedad& a = d.GetValorPropiedad(i);
    const TValorPropiedad& b = otro.GetValorPropiedad(i);
    if (como == TCompararValores::Descripciones) {
      if (Trim(a.Datos().Descripcion) != Trim(b.Datos().Descripcion)) return false;
      continue;
    }
    if (a.Distinto(b)) return false;
    if (como == TCompararValores::Codigos) continue;
    const TPropiedad* pa = a.GetPropiedad();
    const TPropiedad* pb = b.GetPropiedad();
    // When a property is missing on one side the pointers are compared instead: both null is a
    // match, just one null is not.
    if (pa != nullptr && pb != nullptr ? pa->Distinta(*pb) : pa != pb) return false;
  }
  return true;
}

}  // namespace

// The article pointer is kept, so the set can be filled again for the same article.
int TConjuntoDesgloses::Limpiar() {
  FGenerado = false;
  return FDesgloses.Limpiar();
}

void TConjuntoDesgloses::Copiar(const TConjuntoDesgloses& otro) {
  if (&otro == this) return;
  Limpiar();
  // Goes straight to the list, without Agregar and its SetArticulo. FGenerado stays false after
  // Limpiar, whatever the source has.
  for (const auto& origen : otro.FDesgloses) FDesgloses.Agregar(CopiaDesglose(*origen));
  FArticulo = otro.FArticulo;
}

TDesglose& TConjuntoDesgloses::AgregarCopia(const TDesglose& origen) { return Agregar(CopiaDesglose(origen)); }

// The list holds pointers to the breakdowns, so the returned reference stays valid while the list
// grows, until that breakdown is removed.
TDesglose& TConjuntoDesgloses::Agregar(std::unique_ptr<TDesglose> desglose) {
  desglose->SetArticulo(FArticulo);
  return FDesgloses.Agregar(std::move(desglose));
}

void TConjuntoDesgloses::SetArticulo(TArticulo* articulo) {
  FArticulo = articulo;
  for (const auto& desglose : FDesgloses) desglose->SetArticulo(articulo);
}

namespace {

// The breakdowns' rows, one per value and stock row: those with stock rows
// (ConAlmacenes), then those without (SinAlmacenes), each up to its WHERE.
constexpr const char* kColumnas =
    "SELECT D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, D.TARIFA3S, "
    "D.FACTOR, D.FACTORCOMPRA, D.IMAGEN, "
    "COALESCE(D.MARGENT1,A.MARGENT1) AS MARGENT1, COALESCE(D.MARGENT2,A.MARGENT2) AS MARGENT2, "
    "COALESCE(D.MARGENT3,A.MARGENT3) AS MARGENT3, COALESCE(D.MARGENT1S,A.MARGENT1S) AS MARGENT1S, "
    "COALESCE(D.MARGENT2S,A.MARGENT2S) AS MARGENT2S, COALESCE(D.MARGENT3S,A.MARGENT3S) AS MARGENT3S, "
    "COALESCE(D.MARGENCOMT1,A.MARGENCOMT1) AS MARGENCOMT1, COALESCE(D.MARGENCOMT2,A.MARGENCOMT2) AS MARGENCOMT2, "
    "COALESCE(D.MARGENCOMT3,A.MARGENCOMT3) AS MARGENCOMT3, COALESCE(D.MARGENCOMT1S,A.MARGENCOMT1S) AS MARGENCOMT1S, "
    "COALESCE(D.MARGENCOMT2S,A.MARGENCOMT2S) AS MARGENCOMT2S, COALESCE(D.MARGENCOMT3S,A.MARGENCOMT3S) AS MARGENCOMT3S, "
    "DPV.PROPIEDAD_, DPV.VALOR_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE, ";
constexpr const char* kResto =
    ", D.PRECIOCOSTE, D.PORTASA, D.IMPTASA, D.DTO_COMPRA, D.COSTE_BRUTO, D.FECHACAD, D.VISIBLE";
// These are inner joins: a breakdown without a value row appears in neither half of the load.
// Completar allows for that when it picks new numbers.
constexpr const char* kValores =
    "FROM DESGLOSE D "
    "JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_=DPV.DESGLOSE_ AND D.ARTICULO_ = DPV.ARTICULO_) "
    "JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_) ";

// Gives one row per value and warehouse: 2 values and 3 stock rows make 6 rows. A margin that is
// NULL in the breakdown takes the article's through COALESCE.
std::string ConAlmacenes() {
  return std::string(kColumnas) +
         "DA.ALMACEN_ AS ALMACEN_,CAST(DA.STOCK AS DOUBLE PRECISION) AS STOCK,DA.EXMIN AS EXMIN,"
         "DA.EXMAX AS EXMAX" + kResto + "\n" + kValores +
         "\nJOIN DESG_ALMACEN DA ON (D.DESGLOSE_=DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_)"
         "\nJOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_";
}

// The typed NULLs stand in the positions of the stock columns, because the two halves of a UNION
// must agree in number and type of columns. A column added to one half needs its counterpart in
// the other.
std::string SinAlmacenes() {
  return std::string(kColumnas) +
         "CAST(NULL AS VARCHAR(3)) AS ALMACEN_,CAST(NULL AS DOUBLE PRECISION) AS STOCK,"
         "CAST(NULL AS DOUBLE PRECISION) AS EXMIN ,CAST(NULL AS DOUBLE PRECISION) AS EXMAX" + kResto + "\n" +
         kValores + "\nJOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_";
}

// Not one of the numbers that have stock rows of the article named by `articulo`.
std::string ConStock(std::string_view articulo) {
  // The argument is SQL text, either a parameter or a column of the outer query. The article
  // condition is needed because numbers repeat between articles: without it, stock of breakdown 2
  // in one article would hide breakdown 2 of another.
  return "D.DESGLOSE_ NOT IN (SELECT DG.DESGLOSE_ FROM DESGLOSE DG JOIN "
         "DESG_ALMACEN DAL ON (DG.DESGLOSE_=DAL.DESGLOSE_ AND DG.ARTICULO_ = DAL.ARTICULO_) WHERE "
         "DG.ARTICULO_=" + std::string(articulo) + ")";
}

}  // namespace

// The result counts rows read plus breakdowns generated, not the size of the list. Without an
// article the present list is left as it is; an article without properties ends with an empty one.
int TConjuntoDesgloses::Cargar(TIBQuery& query, bool sinGenerar) {
  if (FArticulo == nullptr) return 0;
  Limpiar();
  if (FArticulo->GetPropiedades().GetCount() == 0) return 0;

  // One statement for every breakdown with its values and stock rows; the second
  // half gives the breakdowns without stock rows.
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(ConAlmacenes());
  query.SQL().Add("WHERE D.ARTICULO_ = :articulo_");
  query.SQL().Add("UNION");
  query.SQL().Add(SinAlmacenes());
  query.SQL().Add("WHERE D.ARTICULO_ = :articulo_ AND " + ConStock(":articulo_"));
  // Columns are given by position because the statement is a UNION: 1 is the breakdown, 30 the
  // warehouse and 24 the property. Adding a column before one of them shifts these numbers, here
  // and in ConsultasPagina.
  query.SQL().Add("ORDER BY 1 ASC, 30 ASC, 24;");
  query.ParamByName("articulo_").SetAsString(FArticulo->Datos().Articulo);
  query.Open();
  int filas = query.RecordCount();
  query.First();
  LeerFilas(query);
  query.Close();

  if (!sinGenerar) filas += Completar(query);
  Ordenar();
  // Comes after Completar because it runs on the same query object and needs the breakdowns in
  // place to find them by number. Its rows are not counted in the result.
  if (!sinGenerar) CargarCodigosBarras(query);
  return filas;
}

// Adds the combinations of property values that the loaded list lacks and returns how many. The
// properties read their values first, since GenerarDesgloses combines the values they hold. The
// list must be in order of number on entry, as the load's ORDER BY leaves it.
int TConjuntoDesgloses::Completar(TIBQuery& query) {
  TConjuntoPropiedades& propiedades = FArticulo->GetPropiedades();
  for (int i = 0; i < propiedades.GetCount(); ++i)
    propiedades.GetPropiedad(i).ConsultarPropiedad(query, FArticulo->Datos().Articulo);

  TConjuntoDesgloses generados;
  generados.SetArticulo(FArticulo);
  generados.GenerarDesgloses();
  // A snapshot of what was loaded, so generated breakdowns are compared with the loaded ones and
  // not with those added in this loop.
  TConjuntoDesgloses cargados;
  cargados.Copiar(*this);

  int agregados = 0;
  // Filled at the first missing combination, so a complete article costs no extra query.
  std::optional<std::set<int>> ocupados;
  for (const auto& generado : generados.FDesgloses) {
    if (cargados.BuscarDesglose(generado.get(), TCompararValores::CodigosYPropiedades) >= 0) continue;
    // A load that adds breakdowns thus leaves the article marked as modified.
    FArticulo->SetModificado(true);
    auto nuevo = std::make_unique<TDesglose>();
    nuevo->Copiar(*generado);
    // The first number that neither the list nor the table holds: a stored
    // breakdown the load skipped (no value row) keeps its number and bar codes.
    if (!ocupados) ocupados = NumerosOcupados(query);
    // With 1, 2 and 4 taken, the first new breakdown gets 3 and the next gets 5. The number given
    // by GenerarDesgloses is replaced.
    int numero = 1;
    while (ocupados->contains(numero)) ++numero;
    ocupados->insert(numero);
    nuevo->Datos().Desglose = numero;
    for (int j = 0; j < nuevo->Valores().GetCount(); ++j)
      if (const TPropiedad* propiedad = generado->GetValorPropiedad(j).GetPropiedad())
        AdjuntarPropiedad(nuevo->GetValorPropiedad(j), *propiedad, false);
    nuevo->SetArticulo(FArticulo);
    // Inserted before the first higher number, which keeps the list in order.
    int posicion = 0;
    while (posicion < GetCount() && GetItem(posicion).Datos().Desglose < numero) ++posicion;
    FDesgloses.Insertar(posicion, std::move(nuevo));
    ++agregados;
  }
  return agregados;
}

// Joins the numbers of the list with those of the table. The query is closed and reused, so the
// caller must have finished with its rows.
std::set<int> TConjuntoDesgloses::NumerosOcupados(TIBQuery& query) const {
  std::set<int> numeros;
  for (const auto& desglose : FDesgloses) numeros.insert(desglose->Datos().Desglose);
  query.Close();
  query.SQL().SetText("SELECT DESGLOSE_ FROM DESGLOSE WHERE ARTICULO_ = :articulo_");
  query.ParamByName("articulo_").SetAsString(FArticulo->Datos().Articulo);
  for (query.Open(); !query.Eof(); query.Next()) numeros.insert(query.FieldByName("DESGLOSE_").AsInteger());
  query.Close();
  return numeros;
}

void TConjuntoDesgloses::Ordenar() {
  FDesgloses.Ordenar([](const TDesglose& a, const TDesglose& b) { return a.Datos().Desglose < b.Datos().Desglose; });
}

// Without an article or its subfamily the present list stays. Otherwise it is emptied and marked
// as generated, even when no combination results because there are no properties or
// SinValoresVariables is false.
int TConjuntoDesgloses::GenerarDesgloses() {
  if (FArticulo == nullptr || FArticulo->GetSubFamilia() == nullptr) return 0;
  Limpiar();
  FGenerado = true;
  const TConjuntoPropiedades& propiedades = FArticulo->GetPropiedades();
  if (!propiedades.SinValoresVariables() || propiedades.GetCount() == 0) return 0;
  int total = 1;
  // The number of combinations is the product of the value counts: 2 colours and 3 sizes make 6.
  // One property without values makes it 0.
  for (int j = 0; j < propiedades.GetCount(); ++j) total *= propiedades.GetPropiedad(j).GetCountValores();
  for (int n = 1; n <= total; ++n) {
    TDesglose& desglose = Agregar(std::make_unique<TDesglose>());
    desglose.Datos().Desglose = n;
    desglose.Datos().Generado = true;
    desglose.Datos().Factor = FArticulo->Datos().Factor;
    desglose.Datos().FactorCompra = FArticulo->Datos().FactorCompra;
  }
  // Must come before the division by each property's value count below, since a count of 0 is what
  // makes the total 0.
  if (total == 0) return 0;

  // Lexicographic order, the first property varying slowest: each value of
  // property j fills a block of consecutive breakdowns, and the blocks repeat for
  // every combination of the properties before it.
  int bloque = total;
  int repeticiones = 1;
  // With 2 and 3 values the total is 6. The first property has blocks of 6/2 = 3, filling
  // positions 0-2 and 3-5. The second has blocks of 3/3 = 1 repeated twice, giving its values 1,
  // 2, 3, 1, 2, 3.
  for (int j = 0; j < propiedades.GetCount(); ++j) {
    const TPropiedad& propiedad = propiedades.GetPropiedad(j);
    const int valores = propiedad.GetCountValores();
    if (j > 0) repeticiones *= propiedades.GetPropiedad(j - 1).GetCountValores();
    bloque = std::max(1, bloque / valores);
    int siguiente = 0;
    for (int r = 0; r < repeticiones; ++r)
      for (int v = 0; v < valores; ++v)
        for (int b = 0; b < bloque && siguiente < total; ++b) {
          // The breakdown takes ownership of its value, so a new copy is made for each position.
          auto valor = std::make_unique<TValorPropiedad>();
          valor->Copiar(propiedad.GetValor(v));
          AdjuntarPropiedad(*valor, propiedad, false);
          GetItem(siguiente++).AgregarValor(std::move(valor));
        }
  }
  return GetCount();
}

// Builds one statement per slice of the article list. The same slice goes into both halves, so
// that they cover the same articles.
std::vector<TConsulta> TConjuntoDesgloses::ConsultasPagina(const std::vector<std::string>& articulos) {
  std::vector<TValorSQL> valores;
  for (const std::string& a : articulos) valores.push_back(TValorSQL::Texto(a));
  std::vector<TConsulta> consultas;
  for (const std::vector<TValorSQL>& tramo : TConsulta::Tramos(valores)) {
    TConsulta& c = consultas.emplace_back(ConAlmacenes());
    c.Lista("WHERE D.ARTICULO_ IN (", tramo, ")");
    c.Linea("UNION");
    c.Linea(SinAlmacenes());
    c.Lista("WHERE D.ARTICULO_ IN (", tramo, ")");
    // With several articles the subquery is tied to the article of the outer row instead of to one
    // parameter.
    c.Linea("AND " + ConStock("D.ARTICULO_"));
    // The article comes first because LeerFilas reads one article as a run of consecutive rows.
    c.Linea("ORDER BY 2 ASC, 1 ASC, 30 ASC, 24");
  }
  return consultas;
}

// The cursor must stand on this article's first row, as its code is not checked against the rows.
// Null means no rows and gives an empty list. For an article without properties the cursor is not
// moved.
void TConjuntoDesgloses::CargarDeFilas(TIBQuery* filas) {
  if (FArticulo == nullptr) return;
  Limpiar();
  if (FArticulo->GetPropiedades().GetCount() == 0) return;
  if (filas != nullptr) LeerFilas(*filas);
  Ordenar();
}

// Takes ownership of the breakdowns; on an early return they are destroyed along with the
// argument.
void TConjuntoDesgloses::CargarLeidos(std::vector<std::unique_ptr<TDesglose>> leidos) {
  if (FArticulo == nullptr) return;
  Limpiar();
  if (FArticulo->GetPropiedades().GetCount() == 0) return;
  const bool dinamicos = FArticulo->TieneValoresDinamicos();
  for (auto& desglose : leidos) AgregarLeido(std::move(desglose), dinamicos);
  Ordenar();
}

void TConjuntoDesgloses::LeerFilas(TIBQuery& query) {
  const bool dinamicos = FArticulo->TieneValoresDinamicos();
  const std::string articulo = query.Eof() ? std::string() : query.FieldByName("ARTICULO_").AsString();
  // Stops at the first row of another article and leaves the cursor there for the next reader. The
  // loop relies on the breakdown's own LeerFilas moving past the rows it takes.
  while (!query.Eof() && query.FieldByName("ARTICULO_").AsString() == articulo) {
    auto desglose = std::make_unique<TDesglose>();
    desglose->LeerFilas(query);
    AgregarLeido(std::move(desglose), dinamicos);
  }
}

void TConjuntoDesgloses::AgregarLeido(std::unique_ptr<TDesglose> leido, bool dinamicos) {
  TDesglose& desglose = Agregar(std::move(leido));
  // With dynamic values the factors are the article's current ones, not those stored with the
  // breakdown.
  if (dinamicos) {
    desglose.Datos().Factor = FArticulo->Datos().Factor;
    desglose.Datos().FactorCompra = FArticulo->Datos().FactorCompra;
  }
}

int TConjuntoDesgloses::CargarCodigosBarras(TIBQuery& query) {
  if (FArticulo == nullptr) return 0;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT D.DESGLOSE_,D.ARTICULO_,CB.CODIGO_, CB.TIPO");
  query.SQL().Add("FROM DESGLOSE D LEFT JOIN CODIGOBARRAS CB ON (D.DESGLOSE_=CB.DESGLOSE_ AND D.ARTICULO_ = CB.ARTICULO_)");
  query.SQL().Add("WHERE D.ARTICULO_ = :articulo_");
  query.SQL().Add("ORDER BY D.DESGLOSE_ ASC;");
  query.ParamByName("articulo_").SetAsString(FArticulo->Datos().Articulo);
  query.Open();
  int filas = 0;
  // The left join also gives a row for a breakdown without bar codes. It is skipped but still
  // counted in the result, as is a code whose breakdown is not in the list.
  for (; !query.Eof(); query.Next(), ++filas) {
    if (query.FieldByName("CODIGO_").IsNull()) continue;
    const int indice = BuscarPorCodigo(query.FieldByName("DESGLOSE_").AsInteger());
    if (indice < 0) continue;
    auto codigo = std::make_unique<TCodigoBarras>();
    codigo->Datos().Codigo = query.FieldByName("CODIGO_").AsString();
    codigo->Datos().Tipo = query.FieldByName("TIPO").AsString();
    GetItem(indice).AgregarCodigoBarras(std::move(codigo));
  }
  query.Close();
  return filas;
}

int TConjuntoDesgloses::Insertar(TIBSQL& sql) {
  // Nothing is written while the article itself is still marked as new.
  if (FArticulo == nullptr || FArticulo->GetNuevo()) return 0;
  int filas = 0;
  for (const auto& desglose : FDesgloses) filas += desglose->Insertar(sql);
  return filas;
}

int TConjuntoDesgloses::Guardar(TIBSQL& sql) {
  if (FArticulo == nullptr) return 0;
  int filas = 0;
  for (const auto& desglose : FDesgloses) {
    // Unmodified breakdowns are skipped, and the rest are inserted or updated by their new flag.
    // No row is deleted here.
    if (!desglose->GetModificado()) continue;
    filas += desglose->GetNuevo() ? desglose->Insertar(sql) : desglose->Modificar(sql);
  }
  return filas;
}

// Selects the matching breakdown of the list, or adds the one read and selects that. Other
// selections are not cleared, so repeated calls can leave several selected.
void TConjuntoDesgloses::SeleccionarLeido(std::unique_ptr<TDesglose> leido, TCompararValores como,
                                          TIBQuery& query, std::vector<TDesglose*>* sinStock) {
  if (const int i = BuscarDesglose(leido.get(), como); i >= 0) {
    GetItem(i).Datos().Seleccionado = true;
    return;
  }
  leido->Datos().Seleccionado = true;
  // Marked as already stored, so that Guardar would update it rather than insert it.
  leido->SetNuevo(false);
  leido->SetCargado(true);
  TDesglose& agregado = Agregar(std::move(leido));
  // With a list given, the stock is left to the caller, who gets a pointer that is valid while the
  // breakdown stays in the set. Otherwise it is loaded at once with the query.
  if (sinStock != nullptr)
    sinStock->push_back(&agregado);
  else
    agregado.CargarStock(query);
}

// Returns the first match in list order, or -1 for none or a null argument.
int TConjuntoDesgloses::BuscarDesglose(const TDesglose* desglose, TCompararValores como) const {
  if (desglose == nullptr) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if (MismosValores(GetItem(i), *desglose, como)) return i;
  return -1;
}


int TConjuntoDesgloses::BuscarPorCodigo(int numero) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i).Datos().Desglose == numero) return i;
  return -1;
}

// With several selected, the first in list order is returned. The set keeps ownership.
TDesglose* TConjuntoDesgloses::GetSeleccionado() const {
  for (const auto& desglose : FDesgloses)
    if (desglose->Datos().Seleccionado) return desglose.get();
  return nullptr;
}

int TConjuntoDesgloses::GetCodigoSeleccionado() const {
  const TDesglose* seleccionado = GetSeleccionado();
  // 0 means no selection; the numbers given out by this class start at 1.
  return seleccionado != nullptr ? seleccionado->Datos().Desglose : 0;
}

void TConjuntoDesgloses::Seleccionar(int numero) {
  // Writes the flag on each breakdown, so the previous selection is dropped, and a number not in
  // the list leaves nothing selected.
  for (const auto& desglose : FDesgloses) desglose->Datos().Seleccionado = desglose->Datos().Desglose == numero;
}

void TConjuntoDesgloses::LimpiarSeleccion(bool cantidades) {
  for (const auto& desglose : FDesgloses) {
    desglose->Datos().Seleccionado = false;
    // Without the flag the selected quantities survive the loss of the selection.
    if (cantidades) desglose->Datos().CantidadSeleccionada = 0;
  }
}
