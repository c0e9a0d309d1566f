/*
 * Fills the list with one object per CONEXIONBD row, emptying it before the query runs, and finds
 * entries by a linear search over upper-cased descriptions.
 */
#include "business/config/conjunto_conexiones.h"

#include <memory>

#include "platform/rtl/text_helpers.h"

int TConjuntoConexiones::Cargar(TIBQuery& query) {
  Limpiar();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT *");
  query.SQL().Add("FROM CONEXIONBD");
  query.SQL().Add("ORDER BY ORDEN ASC");
  query.Open();
  const int registros = query.RecordCount();
  for (query.First(); !query.Eof(); query.Next()) {
    auto conexion = std::make_unique<TConexionBD>();
    conexion->LeerDeDataSet(query);
    Agregar(std::move(conexion));
  }
  query.Close();
  return registros;
}

TConexionBD* TConjuntoConexiones::BuscarPorDescripcion(const std::string& descripcion) const {
  const std::string buscada = UpperCase(descripcion);
  TConexionBD* encontrada = nullptr;
  // The loop runs on after a match, so of two entries with equal descriptions the one with the
  // higher ORDEN wins.
  for (int i = 0; i < GetCount(); ++i)
    if (UpperCase(GetItem(i).GetDescripcion()) == buscada) encontrada = &GetItem(i);
  return encontrada;
}
