// TDocumentoPasos<T, D, Base>: what a production formula and a production report
// share, a declared document (documento_declarado.h) whose processes (TProceso
// steps, owned, in list order) are stored in the kind's step table
// (T::kTablaPasos) with their lines under the document's key:
//   - Consultar loads the header and, found or not, the kind's lines
//     (CargarLineas), the steps and the attachments;
//   - a save refuses, before anything is written, steps that repeat a process
//     or hold more than 99 stock lines ("<T::kNombre> incluye el proceso N más
//     de una vez."); the stored lines and steps (with their cost lines) are
//     replaced by the document's; a delete removes lines, steps and attachments.
#pragma once

#include <memory>

#include "business/core/ficheros.h"
#include "business/core/lista_propia.h"
#include "business/documents/documento_declarado.h"
#include "business/production/proceso.h"

template <class T, class D, class Base>
class TDocumentoPasos : public TDocumentoDeclarado<T, D, Base> {
 public:
  TListaPropia<TProceso>& Procesos() { return FProcesos; }
  const TListaPropia<TProceso>& Procesos() const { return FProcesos; }
  TProceso& GetProceso(int indice) const { return FProcesos.GetItem(indice); }
  // A new step of the document, appended and owned.
  TProceso& NuevoProceso() {
    auto proceso = std::make_unique<TProceso>();
    proceso->SetDueno(static_cast<T*>(this));
    return FProcesos.Agregar(std::move(proceso));
  }
  int LimpiarProcesos() { return FProcesos.Limpiar(); }

  // The header, then (found or not) the lines, the steps and the attachments;
  // returns the headers found.
  int Consultar(TIBQuery& query) override {
    const int encontrados = TDocumento::Consultar(query);  // with the lines when found
    if (encontrados == 0) this->CargarLineas(query);
    CargarProcesos(query);
    this->GetFicheros()->Cargar(query);
    this->SetNuevo(false);
    this->SetModificado(false);
    return encontrados;
  }
  // Replaces the steps by the stored ones with their lines; returns the steps.
  int CargarProcesos(TIBQuery& query) {
    LimpiarProcesos();
    return TProceso::CargarPasos(query, *this, T::kTablaPasos, [this]() -> TProceso& { return NuevoProceso(); });
  }
  // Each step row with its lines; returns the steps.
  int InsertarProcesos(TIBSQL& sql) { return TProceso::InsertarPasos(sql, FProcesos); }
  // The steps' cost lines, then the step rows; returns the steps deleted.
  int EliminarProcesos(TIBSQL& sql) { return TProceso::EliminarPasos(sql, *this, T::kTablaPasos); }

 protected:
  void Comprobar(TIBQuery&, TModoGuardado) override { TProceso::ComprobarPasos(FProcesos, T::kNombre); }
  int GuardarLineas(TIBSQL& sql) override {
    this->EliminarLineas(sql);
    return this->InsertarLineas(sql);
  }
  void GuardarSatelites(TIBSQL& sql, TModoGuardado) override {
    // The stored steps give way to the document's (a new key holds none of its own).
    EliminarProcesos(sql);
    InsertarProcesos(sql);
  }
  void EliminarSatelites(TIBSQL& sql) override {
    this->EliminarLineas(sql);
    EliminarProcesos(sql);
  }

 private:
  TListaPropia<TProceso> FProcesos;
};
