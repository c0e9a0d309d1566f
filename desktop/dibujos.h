// The action pictures of the shared image lists, drawn at run time: the ones the
// base window uses by index (close, export, OK, restore layout, tab view) and one
// neutral glyph for every other index.
#pragma once

#include <QImage>

enum class TDibujo { Cerrar, Exportar, Aceptar, RestaurarDiseno, VistaPestanas, Neutro };

// A picture of `lado` x `lado` pixels with a transparent background.
QImage Dibujar(TDibujo dibujo, int lado);
