// TArticulosGuardado: what the lines of a sales document being saved read of
// their articles, read for all its lines at once instead of once per line: the
// articles' rows as the complete load reads them, their properties and the
// breakdowns of those with properties (a few statements per slice of codes), the
// seller's commissions for them (one statement), and the attached files of every
// line's article (one per slice). Kept for one save only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "business/catalogue/conjunto_propiedades.h"

class TArticulo;
class TDocumentoAlmacen;
class TIBQuery;
class TLineaAlmacen;

class TArticulosGuardado {
 public:
  // The rows of `articulos` (the codes the lines send, repeated or unknown ones
  // too) for the placement profile `perfil`, and their properties.
  TArticulosGuardado(TIBQuery& query, const std::vector<std::string>& articulos, const std::string& perfil);
  ~TArticulosGuardado();
  TArticulosGuardado(const TArticulosGuardado&) = delete;
  TArticulosGuardado& operator=(const TArticulosGuardado&) = delete;

  // TArticulo::ConsultarCompleto(query, true) of `articulo` by `codigo`, the
  // row and the properties those read; the attached files are left to
  // CargarFicheros. 0 for a code not stored (the article keeps its data).
  int Consultar(TArticulo& articulo, const std::string& codigo, TIBQuery& query);
  // The attached files of `articulos`, loaded, one statement per slice.
  static void CargarFicheros(TIBQuery& query, const std::vector<TArticulo*>& articulos);
  // TLineaAlmacen::GetComisionVendedor of `linea` (of `documento`, its article
  // loaded): the commission rows of the seller's table for the articles,
  // subfamilies and families of the rows read are read once, on the first call,
  // in the order the line's own statement gives them.
  double Comision(TLineaAlmacen& linea, TDocumentoAlmacen& documento, TIBQuery& query);

  // The document's series was read for the lines' fees.
  bool serieLeida = false;

 private:
  struct TComision;
  void LeerComisiones(TDocumentoAlmacen& documento, TIBQuery& query);
  // The breakdowns of the articles FDesgloses names, one statement per slice.
  void LeerDesgloses(TIBQuery& query);
  // TConjuntoDesgloses::Cargar(query, true) of `articulo`, from those rows.
  void CargarDesgloses(TArticulo& articulo, TIBQuery& query);

  std::map<std::string, std::unique_ptr<TConjuntoPropiedades>> FPropiedades;  // by code as sent
  std::vector<std::unique_ptr<TIBQuery>> FTramos;  // the rows, one buffered query per slice
  std::map<std::string, std::pair<std::size_t, int>> FFilas;  // code → slice and row number
  // The breakdowns' rows, one buffered query per slice, and where each article's
  // start, by its stored code without trailing blanks; an article read there
  // without rows has none.
  std::vector<std::unique_ptr<TIBQuery>> FTramosDesgloses;
  std::map<std::string, std::optional<std::pair<std::size_t, int>>> FDesgloses;
  std::optional<std::vector<TComision>> FComisiones;
  // The codes of the rows read, without trailing blanks.
  std::set<std::string> FArticulos, FSubfamilias, FFamilias;
  bool FSinLista = false;  // too many codes for one statement
};
