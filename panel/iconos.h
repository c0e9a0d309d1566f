// The panel's pictures, drawn at run time: the six level icons of the log list,
// the tool bar's start, stop and restart icons (with their greyed twins, as the
// data module's image lists held them) and the product logo.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Brand colour: red 8, green 158, blue 95.
inline const QColor kColorMarca(8, 158, 95);

// Icon of log level 0..5 (error, synchronisation, information, success, caught
// exception, spare); a null icon for any other level.
QIcon IconoNivel(int nivel);

enum class TIconoAccion { Reiniciar = 10, Iniciar = 11, Parar = 12 };
QIcon IconoAccion(TIconoAccion accion);

QPixmap Logo(int alto);
