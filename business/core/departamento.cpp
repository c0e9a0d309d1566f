/*
 * Maps a department to its table row through a single column declaration. Each database call hands
 * the object to that declaration, which does the work, and then sets the object's state mark. The
 * declaration is built on first use and shared by all departments.
 */
#include "business/core/departamento.h"

#include "business/core/columnas.h"

struct TDepartamentoColumnas {
  // The friend declaration in TDepartamento names this struct, which is what allows the pointers
  // to private fields below.
  static const TColumnas<TDepartamento>& Get() {
    static const TColumnas<TDepartamento> columnas =
        TColumnas<TDepartamento>("DEPARTAMENTO")
            .Clave("DEPARTAMENTO_", &TDepartamento::FDepartamento)
            .Texto("DESCRIPCION", &TDepartamento::FDescripcion)
            .Texto("OBSERVACIONES", &TDepartamento::FObservaciones);
    return columnas;
  }
};

namespace {
const TColumnas<TDepartamento>& Columnas() { return TDepartamentoColumnas::Get(); }
}  // namespace

// Table and key column repeat those of the declaration above and must change together with them.
TDepartamento::TDepartamento()
    : TObjetoGestion({.nombre = "Departamento",
                      .codigoEntidad = "DPTO",
                      .tabla = "DEPARTAMENTO",
                      .columnaClave = "DEPARTAMENTO_",
                      .claveEntera = false,
                      .longitudCodigo = 4}) {}

void TDepartamento::Limpiar() {
  FDepartamento.clear();
  FDescripcion.clear();
  FObservaciones.clear();
  MarcarLimpio();
}

void TDepartamento::LeerDeDataSet(TIBCustomStatement& dataset) {
  Columnas().Leer(*this, dataset);
  MarcarCargado();
}

int TDepartamento::Consultar(TIBQuery& query) {
  const int encontrados = Columnas().Consultar(*this, query);
  // With no row found, the state mark stays as it was.
  if (encontrados > 0) MarcarCargado();
  return encontrados;
}

int TDepartamento::Insertar(TIBSQL& sql) {
  const int filas = Columnas().Insertar(*this, sql);
  MarcarGuardado();
  return filas;
}

int TDepartamento::Modificar(TIBSQL& sql) {
  const int filas = Columnas().Modificar(*this, sql);
  MarcarCargado();
  return filas;
}

int TDepartamento::Eliminar(TIBSQL& sql) {
  const int filas = Columnas().Eliminar(*this, sql);
  MarcarGuardado();
  return filas;
}

// The setters take their own copies, so copying an object onto itself keeps its values.
TDepartamento& TDepartamento::Copiar(const TDepartamento& origen) {
  SetDepartamento(origen.FDepartamento);
  SetDescripcion(origen.FDescripcion);
  SetObservaciones(origen.FObservaciones);
  return *this;
}
