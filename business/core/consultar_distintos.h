// ConsultarDistintos: objects of one class that the records of a page name,
// many of them by the same key (a province, a country): each key is loaded
// once by its own Consultar and copied into the other objects of that key
// (they hold what their Copiar takes of it).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "business/core/objeto_gestion.h"

// `clave(o)`: the text of o's key, as its Consultar binds it.
template <class T, class F>
void ConsultarDistintos(TIBQuery& query, const std::vector<T*>& objetos, F clave) {
  std::unordered_map<std::string, const T*> leidos;
  for (T* o : objetos) {
    const auto [it, nuevo] = leidos.try_emplace(clave(*o), o);
    if (nuevo)
      o->Consultar(query);
    else
      o->Copiar(*it->second);
  }
}

// The text of `o`'s declared key.
inline std::string ClaveDeclarada(const TObjetoGestion& o) {
  std::string clave;
  for (const TValorSQL& v : o.Declaracion().ValoresClave(o)) clave += TextoDeValor(v.valor) + '\x1f';
  return clave;
}
