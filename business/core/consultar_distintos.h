// ConsultarDistintos: objects of one class that the records of a page name,
// many of them by the same key (a province, a country): each key is read once,
// with the page's others, by TObjetoGestion::ConsultarPagina (TPaginaClaves:
// one statement per slice of keys), and copied into the other objects of that
// key (they hold what their Copiar takes of it).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "business/core/objeto_gestion.h"

template <class T>
void ConsultarDistintos(TIBQuery& query, const std::vector<T*>& objetos) {
  std::unordered_map<std::string, T*> primeros;
  std::vector<TObjetoGestion*> distintos;
  std::vector<std::pair<T*, const T*>> copias;
  for (T* o : objetos) {
    std::string clave;
    for (const TValorSQL& v : o->ClavePagina()) clave += TextoDeValor(v.valor) + '\x1f';
    const auto [it, nuevo] = primeros.try_emplace(std::move(clave), o);
    if (nuevo)
      distintos.push_back(o);
    else
      copias.emplace_back(o, it->second);
  }
  TObjetoGestion::ConsultarPagina(query, distintos);
  for (const auto& [o, leido] : copias) o->Copiar(*leido);
}
