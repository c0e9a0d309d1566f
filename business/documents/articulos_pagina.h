// TArticulosPagina: what the lines of a page of sales documents read of their
// articles apart from the lines' own query (the article's properties, and
// whether it is a pack, a voucher or names a combination, and the kit), read
// once per article for the whole page instead of once per line. A page's
// documents share one (TAlbaranVenta::SetArticulosPagina); each line gets its
// own copy of the properties and of the kit. A page whose lines' rows leave the
// articles out reads the articles' rows here too, one row per article, kept for
// the page.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/conjunto_propiedades.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/pack.h"

class TArticulo;
class TArticuloLinea;
class TConsulta;
class TIBCustomStatement;
class TIBQuery;
class TPaginaClaves;
class TRecorridoTramos;

class TArticulosPagina {
 public:
  TArticulosPagina();
  ~TArticulosPagina();
  TArticulosPagina(const TArticulosPagina&) = delete;
  TArticulosPagina& operator=(const TArticulosPagina&) = delete;

  // The rows of the articles the lines of `lineas` name: `cabeza`, "WHERE" and
  // the lines' keys, `cola`, one statement per slice of keys, on statements of
  // the page's that stay open; its first column is the code as the lines hold
  // it. Returns the codes read, each once.
  std::vector<std::string> LeerFilas(TIBQuery& query, const TPaginaClaves& lineas, const std::string& cabeza,
                                     const std::string& cola);
  // The same once for a whole read whose rows are walked (TRecorridoTramos):
  // the rows of every article its lines name, `columnas` the lines' key; none
  // after the first call.
  std::vector<std::string> LeerFilasLectura(TIBQuery& query, const TRecorridoTramos& recorrido,
                                            const std::vector<std::string>& columnas, const std::string& cabeza,
                                            const std::string& cola);
  // Lets the rows LeerFilas read go, once the page's lines have read their
  // articles (Leido keeps what they read).
  void SoltarFilas();
  // The row of the article that `linea`, a line's row, names (its ARTICULO_),
  // made current on its statement. An article no slice read (a line stored
  // after them) is read then by the keys of its document, one more statement.
  TIBCustomStatement& Fila(TIBCustomStatement& linea);
  // The article that `linea`, a line's row, names, read once for the page from
  // its row (Fila) as LeerDeDataSet reads it, for the page's lines to copy
  // (TArticulo::CopiarDeFila) instead of each reading the row again: with the
  // read's error where it failed part-way (the article as far as it was read),
  // and its unit's PORCAJAS.
  struct TLeido {
    TObjetosArticulo objetos;  // before the article: freed after it
    TArticulo articulo;
    std::string error;
    bool porCajas = false;
    TLeido() { objetos.Adjuntar(articulo); }
  };
  const TLeido& Leido(TIBCustomStatement& linea);
  // The article the page's lines whose rows give it the values `clave` share
  // (TArticulo::ClaveDeFilaLinea): null until the first such line, read in
  // full, gives its own (Compartir).
  std::shared_ptr<const TArticuloLinea> DeLineas(const std::string& clave) const;
  void Compartir(const std::string& clave, std::shared_ptr<const TArticuloLinea> articulo);
  // The properties and the pack check of the page's articles `articulos`
  // (those not read yet), one statement each per slice of codes.
  void Precargar(TIBQuery& query, const std::vector<std::string>& articulos);
  // The pack check alone of `articulos` (those not checked yet), one statement
  // per slice of codes.
  void PrecargarPacks(TIBQuery& query, const std::vector<std::string>& articulos);
  // The kit checks of the lines of table `tabla` (aliased L) whose keys
  // `lineas` gives, one statement per slice of keys, or, with
  // PrecargarKitsLectura, one for a whole walked read (none after the first
  // call): each line's article and combination code and whether the
  // combination, the pack and the voucher are stored; then the properties of
  // the articles they name (Precargar).
  void PrecargarKits(TIBQuery& query, const TPaginaClaves& lineas, const std::string& tabla);
  void PrecargarKitsLectura(TIBQuery& query, const TRecorridoTramos& recorrido,
                            const std::vector<std::string>& columnas, const std::string& tabla);
  // The article's properties, as TArticulo::CargarPropiedades gives them; returns their number.
  int CargarPropiedades(TArticulo& articulo, TIBQuery& query);
  // The article's pack when it has one, a copy of its own for each call of the
  // pack loaded once per page; null otherwise, asked once per article. Without
  // `conArticulo`, the pack is loaded by its code alone, its own article left
  // unread (a purchase line's).
  std::unique_ptr<TPack> Pack(const std::string& articulo, TIBQuery& query, bool conArticulo = true);
  // The same of the combination of code `codigo` and of the voucher of an
  // article, each as a line's SetArticulo, Existe and Consultar give it.
  // The kits the kit checks (PrecargarKits) found the lines asking for (a
  // line's combination, else its pack, else its voucher) are loaded together,
  // each kind at the first ask of one of them (LeerKitsPagina).
  std::unique_ptr<TCombinado> Combinado(const std::string& codigo, TIBQuery& query);
  std::unique_ptr<TBono> Bono(const std::string& articulo, TIBQuery& query);
  // The stored breakdowns of `articulos` (those not read yet), one statement
  // per slice of codes; their rows are kept for the page.
  void PrecargarDesgloses(TIBQuery& query, const std::vector<std::string>& articulos);
  // TConjuntoDesgloses::Cargar(query, true) of `articulo` (its properties
  // loaded), from the rows PrecargarDesgloses read; an article they did not
  // read reads its own. With `soltar`, an article's rows are let go once read
  // (a later object of it reads its own), and each slice once all its
  // articles' are.
  void CargarDesgloses(TArticulo& articulo, TIBQuery& query, bool soltar = false);

 private:
  // One kind of kit: the codes known to have one or not, those the page's lines
  // will ask for, loaded together at the first ask of one of them, and those
  // loaded, copied to each line.
  template <class K>
  struct TKits {
    std::set<std::string> con, sin, porLeer;
    std::map<std::string, std::unique_ptr<K>> leidos;
  };
  template <class K>
  std::unique_ptr<K> Kit(TKits<K>& kits, const std::string& codigo, TIBQuery& query, bool conArticulo);
  // Loads the kits of `kits.porLeer` together (LeerKitsPagina).
  template <class K>
  void LeerPorLeer(TKits<K>& kits, TIBQuery& query);
  // `kits[i]`, a new kit of the kind whose joined load is `select`, given the
  // code `codigos[i]`, each as its Consultar leaves it: per slice of codes, one
  // statement for the kit articles' rows, their properties where the page has
  // not read them, their attached files, their stock rows and the joined rows.
  void LeerKitsPagina(TIBQuery& query, const std::vector<std::string>& codigos, const std::vector<TKit*>& kits,
                      const TKit::TSelectKit& select);
  // Reads the kit checks of the rows of `filas` and returns their articles.
  void LeerKits(TIBQuery& query, const TConsulta& filas, std::vector<std::string>& articulos);
  // The properties of `articulos` not read yet, one statement per slice;
  // returns the codes read.
  std::vector<std::string> PrecargarPropiedades(TIBQuery& query, const std::vector<std::string>& articulos);

  std::map<std::string, std::unique_ptr<TConjuntoPropiedades>> FPropiedades;
  TKits<TPack> FPacks;
  TKits<TCombinado> FCombinados;
  TKits<TBono> FBonos;
  bool FKitsLectura = false;  // the whole read's kit checks are read (PrecargarKitsLectura)
  std::map<std::string, std::unique_ptr<TLeido>> FLeidos;  // by code; "\x1f" for a line without article
  std::map<std::string, std::shared_ptr<const TArticuloLinea>> FDeLineas;
  // The breakdowns' rows (PrecargarDesgloses), one statement per slice, and
  // where each article's start; an article read there without rows has none.
  std::vector<std::unique_ptr<TIBQuery>> FTramosDesgloses;
  std::vector<int> FDesglosesPorLeer;  // per slice, the articles whose rows are still to read
  std::map<std::string, std::optional<std::pair<std::size_t, int>>> FDesgloses;
  // The articles' rows (LeerFilas): each statement, and where each article's
  // row is (its statement and row number); a line without article has its own.
  struct TFilaArticulo {
    TIBQuery* consulta = nullptr;
    int fila = 0;
  };
  // Reads the rows of one `consulta` and places them.
  void Ubicar(TIBQuery& consulta, std::vector<std::string>* codigos);
  std::vector<std::unique_ptr<TIBQuery>> FConsultas;
  std::map<std::string, TFilaArticulo> FFilas;
  TFilaArticulo FSinArticulo;
  std::string FCabeza, FCola;
  bool FLectura = false;  // the whole read's rows are read (LeerFilasLectura)
};
