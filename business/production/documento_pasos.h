// TDocumentoPasos<T, D, Base>: what a production formula and a production report
// share, a declared document (documento_declarado.h) whose processes (TProceso
// steps, owned, in list order) are stored in the kind's step table
// (T::kTablaPasos) with their lines under the document's key:
//   - the single load is the declared one (TDocumento::Consultar): the
//     header's own values, the objects its declaration names (.Nombra) and
//     those the kind reads itself (LeerObjetosConsulta: CargarPropios), the
//     kind's lines and the steps (declared details; read for a key without a
//     header too) and the attachments; a page asks for all of the objects
//     first (PedirPropios) and reads each kind together. A read that fails
//     keeps what it read and marks the document read only in part (never
//     written back);
//   - a save refuses, before anything is written, steps that repeat a process
//     or hold more than 99 stock lines ("<T::kNombre> incluye el proceso N más
//     de una vez."); the stored lines and steps (with their lines) are
//     replaced by the document's; a delete removes lines, steps and attachments.
// The steps are the detail T declares over Procesos() (DeclararPasos,
// TProceso::DetallePasos): deleted with their lines and inserted whole at each
// update, inserted at a new document's save, loaded with their lines by the
// declaration, one document's or a page's (CargaPagina) alike.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "business/core/ficheros.h"
#include "business/core/lista_propia.h"
#include "business/core/pagina_objetos.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/pagina_documentos.h"
#include "business/production/proceso.h"

template <class T, class D, class Base>
class TDocumentoPasos : public TDocumentoDeclarado<T, D, Base> {
 public:
  TConjuntoDetalle<TPaso>& Procesos() { return FProcesos; }
  const TConjuntoDetalle<TPaso>& Procesos() const { return FProcesos; }
  TProceso& GetProceso(int indice) const { return FProcesos.GetItem(indice); }
  // A new step of the document, appended and owned.
  TProceso& NuevoProceso() {
    auto proceso = std::make_unique<TPaso>();
    proceso->SetDueno(static_cast<T*>(this));
    return FProcesos.Agregar(std::move(proceso));
  }
  int LimpiarProcesos() { return FProcesos.Limpiar(); }

  // The header's own values (LeerDatosCabecera); the single load reads the
  // rest from the declaration, the objects through LeerObjetosConsulta.
  void LeerCabecera(TIBCustomStatement& dataset) override { LeerDatosCabecera(dataset); }
  // LeerCabecera in two steps, for a page: the row's own values (false when
  // they failed), then the objects they name, each read with `query` or
  // copied from `pagina`'s (null for none), which PedirObjetosCabecera asked.
  bool LeerDatosCabecera(TIBCustomStatement& fila) {
    try {
      TDocumento::LeerCabecera(fila);
      TrasLeerDatos();
      return true;
    } catch (const std::exception& e) {
      this->MarcarErrorLectura(this->GetNombre() + ": " + e.what());
      return false;
    }
  }
  void PedirObjetosCabecera(TPaginaDocumentos& pagina) {
    PedirNombrados(pagina, T::Declaracion(), *this);
    PedirPropios(pagina);
  }
  void LeerObjetosCabecera(TIBQuery& query, TPaginaDocumentos* pagina) {
    try {
      CargarNombrados(pagina, T::Declaracion(), *this, query);
      CargarPropios(query, pagina);
    } catch (const std::exception& e) {
      this->MarcarErrorLectura(this->GetNombre() + ": " + e.what());
    }
  }

  // Replaces the steps by the stored ones with their lines; returns the steps.
  int CargarProcesos(TIBQuery& query) {
    const TDetalle& pasos = TProceso::DetallePasos(T::Declaracion());
    return FProcesos.Cargar(query, pasos, this, T::Declaracion().ValoresClave(*this),
                            pasos.VarianteItems(this->Variante()));
  }
  // A page's list row gives the key only; the page load (carga_pagina.h) reads
  // the headers by it, each's own values first, then the objects they all name,
  // read together; then the kind's lines and the steps with their lines as
  // declared, what they name read once through the page's memo, and the
  // attachments.
  void LeerFilaPagina(TIBCustomStatement& fila) override { LeerClavePagina(*this, fila); }
  static const TCargaPagina& CargaPagina() {
    static const TCargaPagina carga{
        .cabeceras = "SELECT * FROM " + T::Declaracion().Tabla() + " H",
        .alias = "H",
        .leerDatos = [](TDocumento& d, TIBCustomStatement& fila) { return static_cast<T&>(d).LeerDatosCabecera(fila); },
        .nombres = {},
        .leerNombres = {},
        .pedirObjetos = [](TDocumento& d, TPaginaDocumentos& memo) { static_cast<T&>(d).PedirObjetosCabecera(memo); },
        .leerObjetos = [](TDocumento& d, TIBCustomStatement*, TIBQuery& query,
                          TPaginaDocumentos& memo) { static_cast<T&>(d).LeerObjetosCabecera(query, &memo); },
        .enPagina = [](TDocumento& d, TPaginaDocumentos* memo) { static_cast<T&>(d).FPaginaCarga = memo; },
        .trasCabeceras = {},
        .detalle = {},
        .trasDetalles = {},
    };
    return carga;
  }
  // The stored steps with their cost lines deleted, then each step row with its
  // lines inserted; returns the steps.
  int GuardarProcesos(TIBSQL& sql) {
    const TDetalle& pasos = TProceso::DetallePasos(T::Declaracion());
    return FProcesos.Guardar(sql, pasos, T::Declaracion().ValoresClave(*this), pasos.VarianteItems(this->Variante()));
  }

 protected:
  // The declared objects and the kind's own (CargarPropios).
  void LeerObjetosConsulta(TIBQuery& query) override { LeerObjetosCabecera(query, nullptr); }
  // The steps' detail in T's declaration `r`, under the document's key columns
  // `propietario`: deleted and inserted whole, their child rows named by their
  // process code, each read joined with the catalogue (a step whose process left
  // it still loads) in the storage order of their rows, then its lines.
  template <class R>
  static void DeclararPasos(R& r, std::vector<std::string> propietario) {
    // A key without a header still loads its lines, steps and attachments.
    r.SinCabecera(TSinCabecera::DetallesYFicheros);
    const std::string tabla = TProceso::DeclaracionPaso().Tabla(static_cast<int>(T::kTablaPasos));
    r.Detalle(&TDocumentoPasos::Procesos, std::move(propietario), "", TGuardadoDetalle::BorrarEInsertar)
        .EnVariante(T::kTablaPasos)
        .HijasPor("PROCESOFABRICACION_")
        .template LecturaDetalle<TPaso>(
            "SELECT S.*, P.DESCRIPCION FROM " + tabla +
                " S LEFT OUTER JOIN PROCESOFABRICACION P ON S.PROCESOFABRICACION_=P.PROCESOFABRICACION_",
            "S", "S.RDB$DB_KEY",
            [](T* documento, TPaso& paso, TIBCustomStatement& fila, bool) {
              paso.SetDueno(documento);
              paso.LeerFilaPaso(fila, T::kTablaPasos, documento->FPaginaCarga);
            },
            [](T& documento) {
              for (int i = 0; i < documento.FProcesos.GetCount(); ++i) documento.FProcesos.GetItem(i).TerminarLectura();
              return false;
            });
  }

  // The page a page load reads with (null for a single load).
  TPaginaDocumentos* PaginaCarga() const { return FPaginaCarga; }
  // A row of `linea`, one of the kind's own stock lines in their declared load
  // (a report's finished products, a formula's product lines; `lista` the list
  // being loaded): the load's first row starts afresh (a load that failed
  // half-way leaves nothing behind), the line's first row is read by
  // `leer(linea, lectura)`, each row adds its breakdown's value, read as
  // `valores`. TerminarLineasStock selects the breakdowns once every row is read.
  template <class L, class F>
  void LeerFilaLineaStock(const TConjuntoDetalle<L>& lista, L& linea, TIBCustomStatement& fila, bool primera,
                          TValoresLinea valores, F leer) {
    if (primera && lista.GetCount() == 0) FLecturaLineas.reset();
    if (!FLecturaLineas) FLecturaLineas = std::make_unique<TLecturaLineasStock>(fila, FPaginaCarga);
    if (primera) leer(linea, *FLecturaLineas);
    FLecturaLineas->Leer(linea, fila, primera, valores);
  }
  bool TerminarLineasStock() {
    if (FLecturaLineas) FLecturaLineas->Terminar();
    FLecturaLineas.reset();
    return false;
  }
  // The rows of the lines that no declared detail deletes (the stock lines'
  // property values and formula links): a delete removes them before the
  // declared details (TDocumento::Eliminar).
  virtual int EliminarFilasLineas(TIBSQL& sql) { return this->EliminarLineas(sql); }

  // What the kind reads of the header besides its declared columns and named
  // objects: after the columns, and after the named objects (asked for to a
  // page first).
  virtual void TrasLeerDatos() {}
  virtual void PedirPropios(TPaginaDocumentos&) {}
  virtual void CargarPropios(TIBQuery&, TPaginaDocumentos*) {}

  void Comprobar(TIBQuery&, TModoGuardado) override { TProceso::ComprobarPasos(FProcesos, T::kNombre); }
  int GuardarLineas(TIBSQL& sql) override {
    this->EliminarLineas(sql);
    return this->InsertarLineas(sql);
  }
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override {
    // The stored steps give way to the document's; a new key holds none, so its
    // steps are inserted as its lines are.
    if (modo == TModoGuardado::Insertar) {
      const TDetalle& pasos = TProceso::DetallePasos(T::Declaracion());
      FProcesos.InsertarTodos(sql, pasos, T::Declaracion().ValoresClave(*this), pasos.VarianteItems(this->Variante()));
    } else {
      GuardarProcesos(sql);
    }
  }
  // The steps go after the lines, with the declared details (TDocumento::Eliminar).
  void EliminarSatelites(TIBSQL& sql) override { EliminarFilasLineas(sql); }

 private:
  TConjuntoDetalle<TPaso> FProcesos;
  TPaginaDocumentos* FPaginaCarga = nullptr;  // the page being loaded, while it is
  std::unique_ptr<TLecturaLineasStock> FLecturaLineas;  // while a load reads the kind's stock lines
};
