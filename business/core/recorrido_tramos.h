// TRecorridoTramos: the rows that a read of many owners loaded a slice at a
// time (a day's documents) takes from one statement per table for the whole
// read, instead of one per slice bound by the slice's keys. The read's keys
// (integers, ascending, in the order its slices come) give the statement's
// condition: per value of the leading key columns, runs of the last one
// ("(A = :P AND B = :P AND C BETWEEN :P AND :P) OR …"), which the table's key
// index serves, padded with the last run to the next power of two (reads of
// other numbers of runs give a few texts). The walk takes the key's columns
// that hold one value over the whole read first (a day of one series, keyed
// NUMERO_, SERIE_, TIPO_, is walked SERIE_, TIPO_, NUMERO_), which orders the
// read's rows as the key does and lets its runs span many keys. Each
// statement stays open on a cursor of its own, ordered by the key or by the
// columns that vary alone (Columnas: on the rows the condition selects the
// others hold one value, and an order the table's key index gives stays one);
// a slice takes its rows up to its last key and leaves the next row for the
// next slice. Rows of a key within a run that
// the read does not hold name no owner of the slice, and are passed by as they
// are read.
//
//   auto recorrido = TRecorridoTramos::Crear(claves);   // null: read each slice by its keys
//   recorrido->Tramo(ultimaDelTramo);
//   recorrido->Filas(query, {"L.TIPO_", "L.NUMERO_"}, {"TIPO_", "NUMERO_"}, "SELECT * FROM LINEASALIDA L",
//                    "WHERE", "ORDER BY L.TIPO_, L.NUMERO_, L.NUM_LIN", [&](TIBCustomStatement& fila) {…});
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "business/core/consulta.h"

class TIBCustomStatement;
class TIBQuery;
class TIBSQL;

class TRecorridoTramos {
 public:
  // Null unless every key is of integer values and the keys ascend (their
  // slices are then read by their own keys).
  static std::unique_ptr<TRecorridoTramos> Crear(const std::vector<std::vector<TValorSQL>>& claves);
  ~TRecorridoTramos();
  TRecorridoTramos(const TRecorridoTramos&) = delete;
  TRecorridoTramos& operator=(const TRecorridoTramos&) = delete;

  // "ORDER BY a, b…": the order of the key's `columnas` a walk asks for.
  static std::string Orden(const std::vector<std::string>& columnas);
  // The key's `columnas` that an ORDER BY of the walk's rows needs: those whose
  // value varies over the read, as the key names them.
  std::vector<std::string> Columnas(const std::vector<std::string>& columnas) const;

  // The slice now loading ends at the key `ultima`.
  void Tramo(const std::vector<TValorSQL>& ultima);
  // `fila` for each row of the current slice of the statement `cabeza`
  // `conector` <the read's condition on `columnas`> `cola`, whose ORDER BY
  // begins with `columnas`; `campos` are the key's columns as the rows name
  // them. The statement is opened on the slice that first asks for it, in
  // `base`'s transaction (one that fails is run again by the next slice that
  // asks); `vez` tells apart two walks of one statement (a reader that takes a
  // slice's rows twice).
  void Filas(TIBQuery& base, const std::vector<std::string>& columnas, const std::vector<std::string>& campos,
             std::string_view cabeza, std::string_view conector, std::string_view cola,
             const std::function<void(TIBCustomStatement&)>& fila, int vez = 0);
  // The statement `cabeza` `conector` <the read's condition on `columnas`>
  // `cola`, for a read of the whole read's rows at once (the distinct masters
  // its rows name).
  TConsulta Consulta(const std::vector<std::string>& columnas, std::string_view cabeza, std::string_view conector,
                     std::string_view cola) const;

 private:
  struct TRango {
    std::vector<std::int64_t> prefijo;  // the leading columns' values
    std::int64_t desde = 0, hasta = 0;  // of the last column
  };
  TRecorridoTramos(std::vector<std::size_t> orden, std::size_t fijas, std::vector<TRango> rangos)
      : FOrden(std::move(orden)), FFijas(fijas), FRangos(std::move(rangos)) {}
  // `clave` (one value per key column) in the walk's order.
  template <class V>
  std::vector<V> EnOrden(const std::vector<V>& clave) const;

  std::vector<std::size_t> FOrden;  // the key columns' positions in the walk's order
  std::size_t FFijas;               // how many of them, first, hold one value over the read
  std::vector<TRango> FRangos;      // over the keys in the walk's order
  std::vector<std::int64_t> FUltima;
  std::map<std::string, std::unique_ptr<TIBSQL>> FCursores;  // by walk and statement text
};
