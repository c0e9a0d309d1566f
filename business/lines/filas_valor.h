// The property-value rows of a stock line as its joined read gives them, kept
// until the line's rows are all read and then taken in the order the
// database would have sorted them in: a read of many documents walks the
// lines' key index instead of sorting the wide joined rows, so a line's value
// rows come in no order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFilaValor {
  std::string orden;  // the bytes the database orders the line's rows by; empty: as read
  std::string propiedad, valor, valorLin;
  std::int32_t desglose = 0;
  double factor = 0, factorCompra = 0, porTasa = 0, impTasa = 0;
};

// Whether bytes `x` come before `y` as the database orders them: byte by byte
// (unsigned), the shorter padded with blanks. WIN1252 text in its default
// collation, and a DB_KEY, order so.
bool AntesEnLaBase(const std::string& x, const std::string& y);

// The rows of `filas` in the order of their `orden`; rows of equal `orden` as read.
std::vector<const TFilaValor*> FilasEnOrden(const std::vector<TFilaValor>& filas);
