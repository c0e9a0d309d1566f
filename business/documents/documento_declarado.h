// TDocumentoDeclarado<T, D, Base>: a document kind T whose header record is D
// (derived from Base's record), declared once by T's static Declaracion()
// (registro_documento.h). It is to documents what TObjetoDeclarado is to objects:
// its insert, update, delete, load, existence, lines and lock all come from the
// declaration through TDocumento's one save sequence, in the table of the kind's
// current variant (Variante()); what the kind does beyond it runs in the
// sequence's hooks. D's member initialisers are the new document's values; what
// needs the moment (a new document's date) the constructor takes from the
// business clock (RelojActual()). There is no generic clearing or copy: each
// kind says what it resets and what its copy takes.
//
//   struct TDatosAlbaranVenta : TDatosSalidaAlmacen { std::string NomCli; };
//   class TAlbaranVenta : public TDocumentoDeclarado<TAlbaranVenta, TDatosAlbaranVenta, TSalidaAlmacen> {
//    public:
//     static const TRegistroDocumento<TAlbaranVenta>& Declaracion();
//   };
//
// CargarDocumentos<T> loads a page of documents set-based: the caller's header
// query, then the one page load (TDocumento::CargarPagina) with what T declares
// of it (carga_pagina.h): a few statements per page, every row fed to its
// document; each document then holds what its own Consultar gives, the
// reading-error mark included.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/core/consulta.h"
#include "business/core/pagina_claves.h"
#include "business/documents/carga_pagina.h"
#include "business/documents/documento.h"
#include "business/documents/registro_documento.h"
#include "platform/db/ib_query.h"

// Another transaction holds the document's header row.
class EDocumentoOcupado : public ERegistroOcupado {};

template <class T, class D, class Base>
class TDocumentoDeclarado : public TConDatos<D, Base> {
 public:
  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &T::Declaracion(); }
};

// The keys of a page of documents (all of one kind and variant) as their
// declaration orders them: each document's values, and the key columns under
// an alias, for the statements a kind's page load reads by them.
struct TClavesPagina {
  std::vector<std::vector<TValorSQL>> valores;
  std::vector<std::string> columnas;  // as the declaration names them in the page's variant

  // The columns prefixed by `alias` and a dot.
  std::vector<std::string> Columnas(std::string_view alias) const;
  // The page read by `alias`'s key columns.
  TPaginaClaves Pagina(std::string_view alias) const { return TPaginaClaves(Columnas(alias), valores); }
};
TClavesPagina ClavesPagina(std::span<TDocumento* const> documentos);
// Reads `documento`'s key, as its declaration names it, from the current row of
// a page's list (LeerFilaPagina).
void LeerClavePagina(TDocumento& documento, TIBCustomStatement& fila);

// The documents of kind T that `cabeceras` selects (the header table's rows, in
// the order wanted, "SELECT * FROM SALIDAALMACEN WHERE …"), each loaded as its
// Consultar loads it, handed to `tramo` in slices of at most `porTramo`
// documents, in order (null in the place of one the page load did not find).
// Each slice loads in a few statements whatever its size, and is freed once
// `tramo` returns (what it moves out stays), so a long page is never held whole;
// the objects the documents name are read once for every slice, and the
// details of each table by one statement for all of them (MemoLectura).
// `documentos`, when given, is told how many rows the list holds before the
// first slice loads.
// The list's rows are read on a cursor of their own as each slice begins, so no
// document exists before its slice.
// The memo the slices of one read share: the objects their documents name
// (customers, sellers, articles…) are read once for the whole read. Where the
// list `lista` holds more than one slice of `porTramo` and its keys allow it
// (read whole, then back on its first row; `sonda` reads each row's key), its
// slices' details are read by one statement per table for the whole read
// (TRecorridoTramos), and the objects the headers of the whole read name (as
// `carga` asks for them) are read before the first slice, in one statement per
// table (TPaginaClaves::TLecturaUnica): a header statement of its own where the
// kind reads its headers by `cabeceras`, none where the list rows are they.
std::shared_ptr<TPaginaDocumentos> MemoLectura(TIBQuery& lista, TDocumento& sonda, std::size_t porTramo,
                                               const TCargaPagina& carga = {});

template <class T>
void CargarDocumentosPorTramos(TIBQuery& query, const TConsulta& cabeceras,
                               const std::function<void(std::vector<std::unique_ptr<T>>&)>& tramo,
                               std::size_t porTramo = TConsulta::kClavesPorLista,
                               const std::function<void(std::size_t)>& documentos = {}) {
  porTramo = std::clamp<std::size_t>(porTramo, 1, TConsulta::kClavesPorLista);
  TIBQuery lista(query.Database(), query.Transaction());
  cabeceras.Abrir(lista);
  const std::shared_ptr<TPaginaDocumentos> memo = [&] {
    T sonda;
    return MemoLectura(lista, sonda, porTramo, CargaPaginaDe<T>());
  }();
  if (documentos) documentos(static_cast<std::size_t>(lista.RecordCount()));
  while (!lista.Eof()) {
    std::vector<std::unique_ptr<T>> parte;
    std::vector<TDocumento*> pagina;
    for (; !lista.Eof() && parte.size() < porTramo; lista.Next()) {
      parte.push_back(std::make_unique<T>());
      parte.back()->LeerFilaPagina(lista);
      pagina.push_back(parte.back().get());
    }
    const std::vector<bool> encontrados = TDocumento::CargarPagina(query, pagina, CargaPaginaDe<T>(), memo.get());
    for (std::size_t i = 0; i < parte.size(); ++i)
      if (!encontrados[i]) parte[i].reset();
    tramo(parte);
  }
  lista.Close();
}

// The same, every slice kept: the whole page.
template <class T>
std::vector<std::unique_ptr<T>> CargarDocumentos(TIBQuery& query, const TConsulta& cabeceras) {
  std::vector<std::unique_ptr<T>> documentos;
  CargarDocumentosPorTramos<T>(query, cabeceras, [&](std::vector<std::unique_ptr<T>>& tramo) {
    for (std::unique_ptr<T>& documento : tramo) documentos.push_back(std::move(documento));
  });
  return documentos;
}
