// TArticulosPagina: what the lines of a page of sales documents read of their
// articles apart from the lines' own query (the article's properties, and
// whether it is a pack, and the pack), read once per article for the whole page
// instead of once per line. A page's documents share one
// (TAlbaranVenta::SetArticulosPagina); each line gets its own copy of the
// properties and of the pack.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "business/catalogue/conjunto_propiedades.h"
#include "business/catalogue/pack.h"

class TArticulo;
class TIBQuery;

class TArticulosPagina {
 public:
  TArticulosPagina();
  ~TArticulosPagina();
  TArticulosPagina(const TArticulosPagina&) = delete;
  TArticulosPagina& operator=(const TArticulosPagina&) = delete;

  // The properties and the pack check of the page's articles `articulos`
  // (those not read yet), one statement each per slice of codes.
  void Precargar(TIBQuery& query, const std::vector<std::string>& articulos);
  // The pack check alone of `articulos` (those not checked yet), one statement
  // per slice of codes.
  void PrecargarPacks(TIBQuery& query, const std::vector<std::string>& articulos);
  // The article's properties, as TArticulo::CargarPropiedades gives them.
  void CargarPropiedades(TArticulo& articulo, TIBQuery& query);
  // The article's pack when it has one, a copy of its own for each call of the
  // pack loaded once per page; null otherwise, asked once per article.
  std::unique_ptr<TPack> Pack(const std::string& articulo, TIBQuery& query);

 private:
  std::map<std::string, std::unique_ptr<TConjuntoPropiedades>> FPropiedades;
  std::set<std::string> FSinPack;
  std::set<std::string> FConPack;
  std::map<std::string, std::unique_ptr<TPack>> FPacks;  // loaded, copied to each line
};
