// TNombradosGuardado: what the lines of a production document being saved name,
// read for all its lines at once instead of once per line: the raw materials'
// articles as a sales save reads them (TArticulosGuardado), each code loaded
// once and copied to its lines, with their pack check, and the objects the lines ask for (Pedir: the labour lines' operators,
// the machine and other-item lines' machines and items), one kind at a time
// (TPaginaObjetos). A code these reads did not find is looked up alone, as the
// line would look it up, so that its refusal stays the line's. Kept for one
// save only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/core/pagina_objetos.h"
#include "business/documents/articulos_guardado.h"

class TArticulo;
class TArticuloConObjetos;
class TLineaVenta;

class TNombradosGuardado : public TPaginaObjetos {
 public:
  // The rows of `articulos` (the codes the lines send, repeated or unknown ones
  // too) for the placement profile `perfil`, their properties and their pack
  // check.
  TNombradosGuardado(TIBQuery& query, const std::vector<std::string>& articulos, const std::string& perfil);
  ~TNombradosGuardado() override;

  // TArticulo::ConsultarCompleto(query, true) of `articulo` by `codigo`: read
  // once per code from the rows read (an article of another profile reads its
  // own) and copied, its attached files left to CargarFicheros; 0 for a code
  // not stored.
  int ConsultarArticulo(TArticulo& articulo, const std::string& codigo, TIBQuery& query);
  // The article's pack set on `linea` when it has one (TArticulosGuardado::LeerPack).
  void LeerPack(TLineaVenta& linea, TIBQuery& query) { FArticulos.LeerPack(linea, query); }

 private:
  std::string FPerfil;
  TArticulosGuardado FArticulos;
  std::map<std::string, std::unique_ptr<TArticuloConObjetos>> FCompletos;  // by code as sent
};
