// What a booking written once (TDocumento::Reservar) does alike for a document
// whose steps hold stock and cost lines (a production report's processes, a
// repair order's jobs): the rows of a step the booking may change, the
// warehouse every moving line needs and the move of one stock line.
#pragma once

#include "business/core/foto_filas.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"

class TAlmacen;
struct TMovimientoStock;

// The rows of `paso`'s lines as written: its raw materials in their variant
// `materias`, its machine, labour and other lines in their variant `costes`.
template <class Paso>
void FotoPaso(TFotoFilas& foto, const Paso& paso, int materias, int costes) {
  for (const auto& l : paso.LineasMateriaPrima()) foto.Fila(TLineaMateriaPrima::Declaracion(), *l, materias);
  for (const auto& l : paso.LineasMaquinaria()) foto.Fila(TLineaMaquinaria::Declaracion(), *l, costes);
  for (const auto& l : paso.LineasManoObra()) foto.Fila(TLineaManoObra::Declaracion(), *l, costes);
  for (const auto& l : paso.LineasOtros()) foto.Fila(TLineaOtros::Declaracion(), *l, costes);
}

// Whether the line's article moves stock.
bool MueveStock(const TLineaProducto& linea);

// "La línea N (artículo C) no tiene almacén…" for a line that moves stock with no
// warehouse of its own when `respaldo` names none either.
void ExigirAlmacenStock(const TLineaProducto& linea, const TAlmacen& respaldo);

// Moves one stock line through its warehouse (`respaldo` when it names none):
// `signo` +1 takes CANTIDAD x the article's factor out, -1 puts it in; the pack's
// components by their factor x CANTIDAD; the selected breakdown by the line's
// quantity (a breakdown with a freely typed value books the article's row
// through its formula alone).
void MoverLineaStock(TLineaProducto& linea, const TAlmacen& respaldo, double signo, const TMovimientoStock& m);
