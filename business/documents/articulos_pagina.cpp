#include "business/documents/articulos_pagina.h"

#include <cstddef>

#include "business/catalogue/articulo.h"
#include "business/core/pagina_claves.h"
#include "business/documents/propiedades_pagina.h"
#include "platform/db/ibx.h"

void LeerPropiedadesPagina(TIBQuery& query, const std::vector<std::string>& codigos,
                           const std::vector<TConjuntoPropiedades*>& propiedades) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& c : codigos) claves.push_back({TValorSQL::Texto(c)});
  if (claves.empty()) return;
  const TPaginaClaves porArticulo({"AP.ARTICULO_"}, claves);
  for (const TConsulta& c : porArticulo.Consultas(std::string("SELECT AP.ARTICULO_, ") + TArticulo::kSqlPropiedades,
                                                  "WHERE", "ORDER BY AP.ARTICULO_, P.PROPIEDAD_ ASC")) {
    c.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : porArticulo.Duenos(query))
        propiedades[static_cast<std::size_t>(i)]->Agregar(std::make_unique<TPropiedad>()).LeerDeDataSet(query);
    query.Close();
  }
}

TArticulosPagina::TArticulosPagina() = default;
TArticulosPagina::~TArticulosPagina() = default;

void TArticulosPagina::CargarPropiedades(TArticulo& articulo, TIBQuery& query) {
  auto [it, nuevo] = FPropiedades.try_emplace(articulo.Datos().Articulo);
  if (nuevo) {
    articulo.CargarPropiedades(query);
    it->second = std::make_unique<TConjuntoPropiedades>();
    it->second->Copiar(articulo.GetPropiedades());
  } else {
    articulo.GetPropiedades().Copiar(*it->second);
  }
}

void TArticulosPagina::Precargar(TIBQuery& query, const std::vector<std::string>& articulos) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& a : articulos) {
    if (FPropiedades.contains(a) || TObjetoGestion::CodigoFueraDeMedida(TPack::Declaracion().Identidad(), a)) continue;
    FPropiedades[a] = std::make_unique<TConjuntoPropiedades>();
    claves.push_back({TValorSQL::Texto(a)});
  }
  if (claves.empty()) return;
  std::vector<std::string> codigos;
  std::vector<TConjuntoPropiedades*> propiedades;
  for (const std::vector<TValorSQL>& clave : claves) {
    codigos.push_back(TextoDeValor(clave[0].valor));
    propiedades.push_back(FPropiedades[codigos.back()].get());
  }
  LeerPropiedadesPagina(query, codigos, propiedades);
  PrecargarPacks(query, codigos);
}

void TArticulosPagina::PrecargarPacks(TIBQuery& query, const std::vector<std::string>& articulos) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& a : articulos) {
    if (FConPack.contains(a) || FSinPack.contains(a) ||
        TObjetoGestion::CodigoFueraDeMedida(TPack::Declaracion().Identidad(), a))
      continue;
    claves.push_back({TValorSQL::Texto(a)});
  }
  if (claves.empty()) return;
  std::vector<bool> esPack(claves.size(), false);
  const TPaginaClaves packs({"P.PACK_"}, claves);
  for (const TConsulta& c : packs.Consultas("SELECT P.PACK_ FROM PACK P ", "WHERE", "")) {
    c.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : packs.Duenos(query)) esPack[static_cast<std::size_t>(i)] = true;
    query.Close();
  }
  for (std::size_t i = 0; i < claves.size(); ++i)
    (esPack[i] ? FConPack : FSinPack).insert(TextoDeValor(claves[i][0].valor));
}

std::unique_ptr<TPack> TArticulosPagina::Pack(const std::string& articulo, TIBQuery& query) {
  if (FSinPack.contains(articulo)) return nullptr;
  auto [it, nuevo] = FPacks.try_emplace(articulo);
  if (nuevo) {
    auto pack = std::make_unique<TPack>();
    pack->SetArticulo(articulo);
    if (!FConPack.contains(articulo) && !pack->Existe(query)) {
      FPacks.erase(it);
      FSinPack.insert(articulo);
      return nullptr;
    }
    pack->Consultar(query);
    it->second = std::move(pack);
  }
  auto copia = std::make_unique<TPack>();
  copia->Copiar(*it->second);
  return copia;
}
