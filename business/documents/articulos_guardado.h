// TArticulosGuardado: what the lines of a sales document being saved read of
// their articles, read for all its lines at once instead of once per line: the
// articles' rows as the complete load reads them, their properties and the
// breakdowns of those with properties (a few statements per slice of codes), the
// seller's commissions for them (one statement), which of them are packs (one
// statement per slice; each pack loaded once), and the attached files of every
// line's article (one per slice). Kept for one save only.
//
// TLecturasGuardado: what one sales save reads of the objects its header names,
// each read once for all the save's steps and checks: the customer (all but
// its notes and attached files; its existence then answered from that read), the warehouse, and the
// series, whose lock (taken once) reads its counters again as it finds them. Lent to the document for the save.
#pragma once

#include <cstdint>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/conjunto_propiedades.h"

class TAlmacen;
class TArticulo;
class TArticulosPagina;
class TCliente;
class TSerie;
class TDocumentoAlmacen;
class TIBQuery;
class TLineaAlmacen;
class TLineaVenta;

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
  // The pack of `linea`'s article set as its kit when it has one, as a loaded
  // line carries it (LeerPackLinea): a copy of the pack loaded once per save. A
  // code the check did not read is checked alone.
  void LeerPack(TLineaVenta& linea, TIBQuery& query);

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
  std::unique_ptr<TArticulosPagina> FPacks;
  // The codes of the rows read, without trailing blanks.
  std::set<std::string> FArticulos, FSubfamilias, FFamilias;
  bool FSinLista = false;  // too many codes for one statement
};

class TLecturasGuardado {
 public:
  // Lent to `documento` while it lives.
  explicit TLecturasGuardado(TDocumentoAlmacen& documento);
  ~TLecturasGuardado();
  TLecturasGuardado(const TLecturasGuardado&) = delete;
  TLecturasGuardado& operator=(const TLecturasGuardado&) = delete;

  // TCliente::ConsultarParaDocumento of `cliente`, once per code; the rows found.
  int Cliente(TCliente& cliente, TIBQuery& query);
  // Whether `cliente` exists: its read's answer when made, else TCliente::Existe.
  bool ClienteExiste(TCliente& cliente, TIBQuery& query);
  // TSerie::Consultar of `serie`, once per code and lock; the rows found. Another
  // object of the code read copies the one read.
  int Serie(TSerie& serie, TIBQuery& query);
  // BloquearSerie of `serie` once per code, reading the counters of the series
  // read before (else the series is read again after it).
  void BloquearSerie(TSerie& serie, TIBQuery& query);
  bool SerieBloqueada(const TSerie& serie) const;
  // TAlmacen::ConsultarAlmacen(query, true) of `almacen`, once per code.
  int Almacen(TAlmacen& almacen, TIBQuery& query);

 private:
  std::optional<std::pair<std::int32_t, int>> FCliente;  // code and rows found
  struct TSerieLeida {
    std::int32_t codigo;
    int filas;
    const TSerie* objeto;
  };
  std::optional<TSerieLeida> FSerie;
  std::optional<std::pair<std::string, int>> FAlmacen;
  std::optional<std::int32_t> FBloqueada;
  TDocumentoAlmacen& FDocumento;
};
