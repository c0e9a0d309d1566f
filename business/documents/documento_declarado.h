// TDocumentoDeclarado<T, D, Base>: a document kind T whose header record is D
// (derived from Base's record), declared once by T's static Declaracion()
// (registro_documento.h). It is to documents what TObjetoDeclarado is to objects:
// its insert, update, delete, load, existence, lines and lock all come from the
// declaration through TDocumento's one save sequence, in the table of the kind's
// current variant (Variante()); the kind adds its Part's steps as the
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
// query, then T's page load (T::CargarPagina; by default one query for the lines
// of the whole page and one per child table), every row fed to its document;
// each document then holds what its own Consultar gives, the reading-error mark
// included.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/core/consulta.h"
#include "business/documents/documento.h"
#include "business/documents/registro_documento.h"

// Another transaction holds the document's header row.
class EDocumentoOcupado : public ERegistroOcupado {};

template <class T, class D, class Base>
class TDocumentoDeclarado : public TConDatos<D, Base> {
 public:
  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &T::Declaracion(); }
};

// Fills the lists of `documentos` (headers already read, all of one kind and
// variant): one query per declared detail and one per child table, bound by the
// page's keys.
void CargarLineasPagina(TIBQuery& query, std::span<TDocumento* const> documentos);

// The documents of kind T that `cabeceras` selects (the header table's rows, in
// the order wanted, "SELECT * FROM SALIDAALMACEN WHERE …"), each loaded as its
// Consultar loads it, in a number of statements that does not grow with the
// page; null in the place of a document the page load did not find.
template <class T>
std::vector<std::unique_ptr<T>> CargarDocumentos(TIBQuery& query, const TConsulta& cabeceras) {
  std::vector<std::unique_ptr<T>> documentos;
  std::vector<TDocumento*> pagina;
  cabeceras.Abrir(query);
  for (; !query.Eof(); query.Next()) {
    auto documento = std::make_unique<T>();
    documento->LeerFilaPagina(query);
    pagina.push_back(documento.get());
    documentos.push_back(std::move(documento));
  }
  query.Close();
  const std::vector<bool> encontrados = T::CargarPagina(query, pagina);
  for (std::size_t i = 0; i < documentos.size(); ++i)
    if (!encontrados[i]) documentos[i].reset();
  return documentos;
}
