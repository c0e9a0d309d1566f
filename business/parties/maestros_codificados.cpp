/*
 * Declares four coded masters through one template, so that their common columns are written once.
 * Each Declaracion passes its identity, table and key column, and keeps the result in its own
 * static, built on the first call. A column added to the template therefore reaches all four
 * tables.
 */
#include "business/parties/maestros_codificados.h"

#include <type_traits>

namespace {

// T's data struct must derive from TDatosMaestro, since the common columns use that struct's
// member pointers.
template <class T>
TRegistro<T> DeclararMaestro(TIdentidadObjeto identidad, std::string tabla, std::string clave) {
  TRegistro<T> r(std::move(identidad), std::move(tabla));
  r.Clave(std::move(clave), &TDatosMaestro::Codigo).Texto("DESCRIPCION", &TDatosMaestro::Descripcion).EsDescripcion();
  // Decided at compile time from the data struct: TCanalCERM uses plain TDatosMaestro and gets no
  // colour columns, while the other three derive from TDatosMaestroColor and get both.
  if constexpr (std::is_base_of_v<TDatosMaestroColor, typename T::TDatos>)
    r.Entero("COLOR", &TDatosMaestroColor::Color).Entero("COLOR_FUENTE", &TDatosMaestroColor::ColorFuente);
  r.Texto("OBSERVACIONES", &TDatosMaestro::Observaciones);
  return r;
}

}  // namespace

const TRegistro<TCanalCERM>& TCanalCERM::Declaracion() {
  static const auto d = DeclararMaestro<TCanalCERM>({.nombre = "Canal", .codigoEntidad = "CANAL", .longitudCodigo = 4},
                                                    "CERM_CANAL", "CANAL_");
  return d;
}

const TRegistro<TEstadoCERM>& TEstadoCERM::Declaracion() {
  static const auto d = DeclararMaestro<TEstadoCERM>(
      {.nombre = "Estado", .codigoEntidad = "ESTACC", .longitudCodigo = 3}, "CERM_ESTADO", "ESTADO_");
  return d;
}

const TRegistro<TEstadoContrato>& TEstadoContrato::Declaracion() {
  static const auto d = DeclararMaestro<TEstadoContrato>(
      {.nombre = "Estado Contrato", .codigoEntidad = "ESTCON", .longitudCodigo = 4}, "CONTRATO_ESTADO", "ESTADO_");
  return d;
}

const TRegistro<TTipoContrato>& TTipoContrato::Declaracion() {
  static const auto d = DeclararMaestro<TTipoContrato>(
      {.nombre = "Tipo Contrato", .codigoEntidad = "TIPCON", .longitudCodigo = 6}, "CONTRATO_TIPO", "TIPO_");
  return d;
}
