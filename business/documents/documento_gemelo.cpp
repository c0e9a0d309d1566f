/*
 * Finds stored documents equal to one about to be saved by turning both sides into text and
 * comparing the strings. DocumentosGemelos selects the header rows with the same moment and key,
 * keeps those whose header text matches, and only for these compares the lists. ListasGuardadas
 * builds the stored text and ListasEnviadas the sent one, and both recurse into the lists that
 * items hold. The TPresentes map, filled while stored rows are read, makes both sides skip the
 * same columns, so the stored side has to be read first.
 */
#include "business/documents/documento_gemelo.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "business/core/conjunto_detalle.h"
#include "business/core/consulta.h"
#include "business/core/pagina_claves.h"
#include "business/documents/documento.h"
#include "business/documents/registro_documento.h"
#include "platform/db/ibx.h"

namespace {

// Which declared columns of a gemelo the stored rows hold (an optional column
// an older schema lacks is compared on neither side).
using TPresentes = std::map<const TGemelo*, std::vector<bool>>;

const TColumna& ColumnaDe(const TDeclaracion& d, const std::string& nombre) {
  const TColumna* c = d.Columna(nombre);
  if (c == nullptr) throw std::logic_error(d.Tabla() + ": el gemelo nombra la columna " + nombre + ", que no declara");
  return *c;
}

// The value a new record's insert writes.
TValorCampo Escrito(const TColumna& c, const TPortadorDatos& objeto) {
  return c.escribirAlInsertar ? c.escribirAlInsertar(objeto) : c.escribir(objeto);
}

// Needs `filas` already executed, since it looks the columns up in its result. The entry is keyed
// by the address of `g`, so both sides must pass the same TGemelo object, and it is rebuilt for
// each statement opened.
void Presentes(const TDeclaracion& d, int variante, const TGemelo& g, TIBCustomStatement& filas, TPresentes& p) {
  std::vector<bool>& presentes = p[&g];
  presentes.clear();
  for (const std::string& nombre : g.columnas) {
    const TColumna& c = ColumnaDe(d, nombre);
    presentes.push_back(c.EstaEn(variante) && filas.FindField(c.NombreEn(variante)) != nullptr);
  }
}

// Presentes must have run for `g` before, or p.at throws std::out_of_range. Values are joined in
// the order of g.columnas, as ValoresEnviados does, which is what makes the two texts comparable.
std::string ValoresGuardados(const TDeclaracion& d, int variante, const TGemelo& g, TIBCustomStatement& fila,
                             const TPresentes& p) {
  std::string texto;
  const std::vector<bool>& presentes = p.at(&g);
  for (std::size_t i = 0; i < g.columnas.size(); ++i) {
    if (!presentes[i]) continue;
    const TColumna& c = ColumnaDe(d, g.columnas[i]);
    texto += ValorGemelo(LeerCampo(fila.FieldByName(c.NombreEn(variante)), c.tipo), c.tipo);
  }
  return texto;
}

// Uses the insert's own writer for each value, so the text is what a new row would hold. `g` has
// no entry in `p` when a nested list was never queried because its parent list had no stored
// items.
std::string ValoresEnviados(const TDeclaracion& d, int variante, const TGemelo& g, const TPortadorDatos& objeto,
                            const TPresentes& p) {
  std::string texto;
  const auto it = p.find(&g);
  for (std::size_t i = 0; i < g.columnas.size(); ++i) {
    const TColumna& c = ColumnaDe(d, g.columnas[i]);
    // Never read (no stored row of the list): as the declaration has it.
    const bool presente = it != p.end() ? it->second[i] : c.EstaEn(variante) && !c.opcional;
    if (presente) texto += ValorGemelo(Escrito(c, objeto), c.tipo);
  }
  return texto;
}

// The detail of `dueno` in `variante` whose items the list compares.
const TDetalle& DetalleDe(const TDeclaracion& dueno, int variante, const TGemelo::TLista& lista) {
  for (const TDetalle& d : dueno.Detalles())
    if (d.item == lista.item && d.presencia.EstaEn(variante) &&
        (!lista.variante || d.VarianteItems(variante) == *lista.variante))
      return d;
  throw std::logic_error(dueno.Tabla() + ": el gemelo compara una lista que no declara");
}

// One list's items as one text: in order where the list numbers by position,
// sorted otherwise.
std::string Lista(std::vector<std::string> items, const TDetalle& d) {
  if (d.posicion.empty()) std::sort(items.begin(), items.end());
  std::string texto = "[" + std::to_string(items.size());
  // The count and the lengths keep different splits apart: "AB" and "C" give "[2|2:AB|1:C]", while
  // "A" and "BC" give "[2|1:A|2:BC]".
  for (const std::string& item : items) texto += "|" + std::to_string(item.size()) + ":" + item;
  return texto + "]";
}

// The texts of `g`'s lists for each stored owner of `dueno` (in `variante`)
// whose key, as its items' tables name it in `columnas`, is `claves[i]`.
std::vector<std::string> ListasGuardadas(TIBQuery& query, const TDeclaracion& dueno, int variante, const TGemelo& g,
                                         const std::vector<std::string>& columnas,
                                         const std::vector<TClaveDetalle>& claves, TPresentes& p) {
  // One text per key, index for index. Lists are appended in the order of g.listas, which
  // ListasEnviadas follows too.
  std::vector<std::string> textos(claves.size());
  for (const TGemelo::TLista& lista : g.listas) {
    const TDetalle& d = DetalleDe(dueno, variante, lista);
    const int deItems = d.VarianteItems(variante);
    // A detail that names no owner columns uses those handed down by the level above. The first
    // call hands down none, so the document's own details must name theirs.
    const std::vector<std::string>& propias = d.propietario.empty() ? columnas : d.propietario;
    const std::string& claveHijas = d.claveHijas.empty() ? d.posicion : d.claveHijas;
    // The parentheses keep an OR inside the declared condition from escaping the key filter it is
    // joined to.
    std::string cola = d.condicion.empty() ? std::string() : " AND (" + d.condicion + ")";
    cola += " ORDER BY ";
    for (const std::string& c : propias) cola += c + ", ";
    // Without a position the last owner column is repeated, only to close the comma-ended list;
    // Lista sorts those items itself.
    cola += d.posicion.empty() ? propias.back() : d.posicion;
    const TPaginaClaves pagina(propias, claves);
    struct TItem {
      std::vector<int> duenos;
      std::string texto;
      TValorSQL clave;
    };
    std::vector<TItem> items;
    for (const TConsulta& consulta : pagina.Consultas("SELECT * FROM " + d.item->Tabla(deItems), "WHERE", cola)) {
      consulta.Abrir(query);
      Presentes(*d.item, deItems, lista.gemelo, query, p);
      for (; !query.Eof(); query.Next()) {
        TItem item{pagina.Duenos(query), ValoresGuardados(*d.item, deItems, lista.gemelo, query, p), {}};
        // The item's key is taken while its row is current, because the nested lists are read
        // after this query has been closed and reused.
        if (!claveHijas.empty())
          item.clave = {LeerCampo(query.FieldByName(claveHijas), TTipoColumna::Entero), TTipoColumna::Entero};
        items.push_back(std::move(item));
      }
      query.Close();
    }
    // A nested list is keyed by its owner's key plus the item's own: owner {1, 25} with item 3
    // gives {1, 25, 3}, matched by the columns in `hijas`. The nested texts come back in the order
    // of `items`, so suyas[i] belongs to items[i].
    if (!lista.gemelo.listas.empty() && !items.empty()) {
      std::vector<std::string> hijas = propias;
      hijas.push_back(claveHijas);
      std::vector<TClaveDetalle> clavesItems;
      for (const TItem& item : items) {
        TClaveDetalle clave = claves[static_cast<std::size_t>(item.duenos.front())];
        clave.push_back(item.clave);
        clavesItems.push_back(std::move(clave));
      }
      const std::vector<std::string> suyas =
          ListasGuardadas(query, *d.item, deItems, lista.gemelo, hijas, clavesItems, p);
      for (std::size_t i = 0; i < items.size(); ++i) items[i].texto += suyas[i];
    }
    std::vector<std::vector<std::string>> porDueno(claves.size());
    for (const TItem& item : items)
      for (const int i : item.duenos) porDueno[static_cast<std::size_t>(i)].push_back(item.texto);
    // An owner without rows still gets "[0]", the same text an empty sent list gives.
    for (std::size_t i = 0; i < claves.size(); ++i) textos[i] += Lista(std::move(porDueno[i]), d);
  }
  return textos;
}

std::string ListasEnviadas(const TDeclaracion& dueno, int variante, TPortadorDatos& objeto, const TGemelo& g,
                           const TPresentes& p) {
  std::string texto;
  for (const TGemelo::TLista& lista : g.listas) {
    const TDetalle& d = DetalleDe(dueno, variante, lista);
    const int deItems = d.VarianteItems(variante);
    TConjuntoDetalleBase& items = d.lista(objeto);
    std::vector<std::string> textos;
    for (int i = 0; i < items.GetCount(); ++i) {
      TPortadorDatos& item = items.Portador(i);
      // Has to run before the item's values are read, and it changes the sent item itself, which
      // is why `objeto` is not const.
      if (lista.preparar) lista.preparar(item);
      // Own values first, then nested lists, the same order in which ListasGuardadas builds an
      // item's text.
      textos.push_back(ValoresEnviados(*d.item, deItems, lista.gemelo, item, p) +
                       ListasEnviadas(*d.item, deItems, item, lista.gemelo, p));
    }
    texto += Lista(std::move(textos), d);
  }
  return texto;
}

}  // namespace

std::vector<std::int32_t> DocumentosGemelos(TIBQuery& query, TDocumento& enviado, std::int32_t numero) {
  const TDeclaracionDocumento* declaracion = enviado.DeclaracionDocumento();
  const TGemeloDeclarado* declarado = declaracion != nullptr ? declaracion->Gemelo() : nullptr;
  if (declarado == nullptr) throw std::logic_error(enviado.GetClassName() + ": el documento no declara su gemelo");
  const TDeclaracionDocumento& d = *declaracion;
  const TGemelo* g = &declarado->gemelo;
  const int variante = d.Variante(enviado.Variante());
  const TColumna& columnaNumero = ColumnaDe(d, declarado->numero);
  const TColumna& momento = ColumnaDe(d, declarado->momento);

  TConsulta cabeceras("SELECT * FROM " + d.Tabla(enviado.Variante()) + " WHERE ");
  cabeceras.Linea(momento.NombreEn(variante) + "=:?", {{Escrito(momento, enviado), momento.tipo}});
  std::vector<const TColumna*> clave;
  for (const TColumna* c : d.ColumnasClave()) {
    if (!c->EstaEn(variante)) continue;
    clave.push_back(c);
    // The number is left out of the equality, since a twin may be stored under another one, but it
    // stays in `clave` to locate that document's lists.
    if (c != &columnaNumero) cabeceras.Linea(" AND " + c->NombreEn(variante) + "=:?", {{Escrito(*c, enviado), c->tipo}});
  }
  if (numero > 0) cabeceras.Linea(" AND " + columnaNumero.NombreEn(variante) + "=:?", {TValorSQL::Entero(numero)});
  cabeceras.Linea(" ORDER BY " + columnaNumero.NombreEn(variante));

  TPresentes presentes;
  std::vector<std::int32_t> numeros;
  std::vector<TClaveDetalle> claves;
  // Read forward, only as far as the documents compared.
  TIBSQL filas(query.Database(), query.Transaction());
  cabeceras.Ejecutar(filas);
  // Runs even when no row came back, and before the sent header text, which depends on it.
  Presentes(d, variante, *g, filas, presentes);
  const std::string cabecera = ValoresEnviados(d, variante, *g, enviado, presentes);
  // `leidas` counts every row read, matching or not, so the limit bounds the rows compared and not
  // the twins found.
  for (int leidas = 0; !filas.Eof() && leidas < kGemelosComparados; filas.Next(), ++leidas) {
    if (ValoresGuardados(d, variante, *g, filas, presentes) != cabecera) continue;
    numeros.push_back(static_cast<std::int32_t>(filas.FieldByName(columnaNumero.NombreEn(variante)).AsInteger()));
    TClaveDetalle valores;
    for (const TColumna* c : clave)
      valores.push_back({LeerCampo(filas.FieldByName(c->NombreEn(variante)), c->tipo), c->tipo});
    claves.push_back(std::move(valores));
  }
  filas.Close();
  // When no lists are declared, the equal header alone decides.
  if (numeros.empty() || g->listas.empty()) return numeros;

  const std::vector<std::string> guardadas = ListasGuardadas(query, d, variante, *g, {}, claves, presentes);
  // Built after ListasGuardadas, which records in `presentes` the columns of each list it reads.
  // One sent text serves for all the candidates.
  const std::string enviadas = ListasEnviadas(d, variante, enviado, *g, presentes);
  std::vector<std::int32_t> gemelos;
  for (std::size_t i = 0; i < numeros.size(); ++i)
    if (guardadas[i] == enviadas) gemelos.push_back(numeros[i]);
  return gemelos;
}
