// TCargaPagina: what a document kind declares of its page load, the one page
// load of every kind (TDocumento::CargarPagina, run by CargarDocumentos). The
// load, for the documents of one page (one kind and variant, at most
// TConsulta::kClavesPorLista of them), in this order:
//   1. the headers: the page's list rows themselves (LeerFilaPagina, the default),
//      or, where the kind names `cabeceras`, the list gives the keys only and the
//      headers are read by them in one statement per slice; of each key's rows
//      the first counts (`leerDatos` reads its own values), a key without rows is
//      a document not found. Then the objects every header names: each asked for
//      to the page's memo (`pedirObjetos`; by default its .Nombra objects), read
//      together one kind at a time, then each header's taken (`leerObjetos`,
//      given its row again where the headers were read by key);
//   2. the kind's declared extras (.Extras) for the documents found whose own
//      values read whole, as the single load reads them; then `trasCabeceras`,
//      once, with the documents found (what else a kind reads beside its
//      header: linked documents, the articles its lines will read);
//   3. each declared detail with its child rows (the page's version of it from
//      `detalle`, where the kind reads it otherwise), one statement per table
//      and slice; then the stock of the breakdowns the lines selected and the
//      objects they read in place (TPaginaDocumentos);
//   4. `trasDetalles`, once (what needs the lines: a job's article and totals);
//   5. the attachments of the documents that have them (CrearFicheros), in one
//      statement per slice.
// Every document found ends neither new nor modified. `enPagina` tells a
// document the memo its readers share while the page loads (null at the end,
// whatever the end). Each hook is optional; the statements per page do not grow
// with its documents.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "business/core/consulta.h"
#include "business/core/declaracion.h"

class TDocumento;
class TIBCustomStatement;
class TIBQuery;
class TPaginaDocumentos;

// The documents of a page whose headers were found, their keys as their
// declaration orders them, and the page's memo: what the hooks are given.
struct TPaginaCargada {
  std::span<TDocumento* const> documentos;
  const std::vector<std::vector<TValorSQL>>& claves;
  TPaginaDocumentos& memo;

  // The documents as the kind T they are.
  template <class T>
  std::vector<T*> Como() const {
    std::vector<T*> todos;
    todos.reserve(documentos.size());
    for (TDocumento* d : documentos) todos.push_back(static_cast<T*>(d));
    return todos;
  }
};

struct TCargaPagina {
  // The header rows' statement up to its WHERE, the table named by `alias`;
  // empty: the page's list rows are the headers.
  std::string cabeceras;
  std::string alias;
  // The row's own values; false when they failed (the document is found, marked
  // read in part by the kind, and asks for no objects). Default: LeerCabecera,
  // false where it marks the document read in part.
  std::function<bool(TDocumento&, TIBCustomStatement& fila)> leerDatos;
  // A walked read (TPaginaDocumentos::Recorrido) first asks for the objects its
  // whole read names: from the key and these columns alone of the header table
  // (`cabeceras`' first: the columns the objects `pedirObjetos` asks for are
  // named by), each row read by `leerNombres` (default: the declared columns
  // it holds); without them, from the rows of `cabeceras`, read by `leerDatos`;
  // without `cabeceras`, from the list rows already read (no statement).
  std::vector<std::string> nombres;
  std::function<void(TDocumento&, TIBCustomStatement& fila)> leerNombres;
  std::function<void(TDocumento&, TPaginaDocumentos&)> pedirObjetos;
  // `fila`: the header's row, null where the list rows were the headers.
  std::function<void(TDocumento&, TIBCustomStatement* fila, TIBQuery& query, TPaginaDocumentos&)> leerObjetos;
  std::function<void(TDocumento&, TPaginaDocumentos*)> enPagina;
  std::function<void(TIBQuery&, const TPaginaCargada&)> trasCabeceras;
  std::function<TDetalle(const TDetalle& declarado)> detalle;
  std::function<void(TIBQuery&, const TPaginaCargada&)> trasDetalles;
};

// The page load kind T declares (its static CargaPagina()), or the declared
// default.
template <class T>
const TCargaPagina& CargaPaginaDe() {
  if constexpr (requires { T::CargaPagina(); }) {
    return T::CargaPagina();
  } else {
    static const TCargaPagina declarada;
    return declarada;
  }
}
