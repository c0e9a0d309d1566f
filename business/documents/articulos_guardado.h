// TLecturasGuardado: the save's memo, what one save reads of the objects its
// header and lines name, each read once for all the save's steps, checks and
// lines (a page memo, TPaginaObjetos, so that a save and a page read objects
// alike and the operators, machines and items a production line names come by
// Pedir/Consultar):
// - the header's customer (all but its notes and attached files; its existence
//   then answered from that read), warehouse and series, whose lock (taken
//   once) reads its counters again as it finds them; lent to a sales document
//   for the save (TDocumento::Lecturas);
// - the lines' articles (LeerArticulos): their rows as the complete load reads
//   them (read forward, each article made as its row comes, no row kept),
//   their properties and the breakdowns of those with properties (a few
//   statements per slice of codes), the seller's commissions for them (one
//   statement), which of them are packs (one statement per slice; each pack
//   loaded once), and the attached files (one per slice). Each code is one
//   object that every line naming it shares (TLineaVenta::CompartirArticulo):
//   a line holds a reference, and a copy of its own only once it changes its
//   article (a selected breakdown, a factor sent).
// A code these reads did not find is looked up alone, so that its refusal stays
// the line's. Kept for one save only.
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
#include "business/core/pagina_objetos.h"

class TAlmacen;
class TArticulo;
class TArticuloLinea;
class TArticulosPagina;
class TCliente;
class TDesglose;
class TSerie;
class TDocumento;
class TDocumentoAlmacen;
class TIBQuery;
class TLineaAlmacen;
class TLineaVenta;

class TLecturasGuardado : public TPaginaObjetos {
 public:
  TLecturasGuardado();
  // Lent to `documento` while it lives.
  explicit TLecturasGuardado(TDocumento& documento);
  ~TLecturasGuardado() override;

  // --- The header's objects ---------------------------------------------------------------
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

  // --- The lines' articles ----------------------------------------------------------------
  // The rows of `articulos` (the codes the lines send, repeated or unknown ones
  // too) for the placement profile `perfil`, and their properties; once per
  // save (a later call reads nothing).
  void LeerArticulos(TIBQuery& query, const std::vector<std::string>& articulos, const std::string& perfil);
  bool ArticulosLeidos() const { return FArticulosLeidos; }
  // The article of `codigo` as TArticulo::ConsultarCompleto(query, true) reads
  // it but its attached files (left to CargarFicheros): made by LeerArticulos
  // from its row as the rows came, shared by every line that names it; a code
  // the rows did not name is looked up alone, once. Null for a code not stored.
  std::shared_ptr<const TArticuloLinea> ArticuloCompartido(const std::string& codigo, TIBQuery& query);
  // A line that took its own copy of the article of `codigo` to set what its
  // columns keep in it (the unit, the VAT type and its rates: TLineaAlmacen's
  // article columns) or its factor, with no breakdown selected, shares instead
  // the save's one copy with those values, made once per code and values.
  // `ivaDeLaLinea`: every line that takes an article from this memo sets its
  // VAT type and rates from its own columns; a copy that changed only those,
  // made while no line held the save's object of the code, then becomes that
  // object (the article held once, not twice).
  void CompartirVariante(TLineaVenta& linea, const std::string& codigo, bool ivaDeLaLinea);
  // The placement profile the articles were read for.
  const std::string& Perfil() const { return FPerfil; }
  // The attached files of `articulos`, loaded, one statement per slice.
  static void CargarFicheros(TIBQuery& query, const std::vector<TArticulo*>& articulos);
  // The attached files of the shared articles and of `propios` (the lines'
  // own copies), each article once.
  void CargarFicherosLineas(TIBQuery& query, std::vector<TArticulo*> propios);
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
  // The breakdowns of the articles FDesgloses names, one statement per slice,
  // read forward: each article's made from its rows as they come.
  void LeerDesgloses(TIBQuery& query);
  // TConjuntoDesgloses::Cargar(query, true) of `articulo`: those breakdowns,
  // given to the first object of the code; another one reads its own.
  void CargarDesgloses(TArticulo& articulo, TIBQuery& query);

  // The header's objects.
  std::optional<std::pair<std::int32_t, int>> FCliente;  // code and rows found
  struct TSerieLeida {
    std::int32_t codigo;
    int filas;
    const TSerie* objeto;
  };
  std::optional<TSerieLeida> FSerie;
  std::optional<std::pair<std::string, int>> FAlmacen;
  std::optional<std::int32_t> FBloqueada;
  TDocumento* FDocumento = nullptr;  // lent to, not owned

  // The lines' articles.
  bool FArticulosLeidos = false;
  std::string FPerfil;
  // The articles whose breakdowns are read (by their code without trailing
  // blanks), and those breakdowns until their article takes them.
  std::set<std::string> FDesgloses;
  std::map<std::string, std::vector<std::unique_ptr<TDesglose>>> FDesglosesLeidos;
  std::optional<std::vector<TComision>> FComisiones;
  std::unique_ptr<TArticulosPagina> FPacks;
  // The lines' shared articles by code as sent; null for a code not stored.
  std::map<std::string, std::shared_ptr<TArticuloLinea>> FCompartidos;
  // Their copies with a line's values (CompartirVariante), by code and values.
  std::map<std::string, std::shared_ptr<TArticuloLinea>> FVariantes;
  // The codes of the rows read, without trailing blanks.
  std::set<std::string> FArticulos, FSubfamilias, FFamilias;
  bool FSinLista = false;  // too many codes for one statement
};
