#include "business/production/nombrados_guardado.h"

#include <algorithm>
#include <memory>

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_con_objetos.h"
#include "business/catalogue/articulo_completo.h"
#include "business/lines/linea_venta.h"

namespace {

// The codes a pack check reads together: those the database compares as sent
// (no trailing blanks), each once.
std::vector<std::string> CodigosPack(const std::vector<std::string>& articulos) {
  std::vector<std::string> codigos;
  for (const std::string& a : articulos)
    if (!a.empty() && a.back() != ' ' && std::find(codigos.begin(), codigos.end(), a) == codigos.end())
      codigos.push_back(a);
  return codigos;
}

}  // namespace

TNombradosGuardado::TNombradosGuardado(TIBQuery& query, const std::vector<std::string>& articulos,
                                       const std::string& perfil)
    : FPerfil(perfil), FArticulos(query, articulos, perfil) {
  FPacks.PrecargarPacks(query, CodigosPack(articulos));
}

TNombradosGuardado::~TNombradosGuardado() = default;

int TNombradosGuardado::ConsultarArticulo(TArticulo& articulo, const std::string& codigo, TIBQuery& query) {
  articulo.Datos().Articulo = codigo;
  if (PerfilArticuloCompleto(articulo) != FPerfil) return articulo.ConsultarCompleto(query, true);
  std::unique_ptr<TArticuloConObjetos>& leido = FCompletos[codigo];
  if (!leido) {
    auto nuevo = std::make_unique<TArticuloConObjetos>();
    nuevo->Articulo().Datos().Articulo = codigo;
    if (FArticulos.Consultar(nuevo->Articulo(), codigo, query) == 0) {
      FCompletos.erase(codigo);
      return 0;
    }
    leido = std::move(nuevo);
  }
  articulo.Copiar(leido->Articulo());
  articulo.SetNuevo(false);
  articulo.SetCargado(true);
  return 1;
}

void TNombradosGuardado::LeerPack(TLineaVenta& linea, TIBQuery& query) {
  if (auto pack = FPacks.Pack(linea.GetArticulo().Datos().Articulo, query)) linea.SetKit(std::move(pack));
}
