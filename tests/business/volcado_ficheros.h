// An object's attached files as text, for tests that compare two loads field by
// field: their count and marks, then each file's path, description, date and
// content on a line of its own.
#pragma once

#include <ostream>
#include <string>

#include "business/core/ficheros.h"

inline void VolcarFicheros(std::ostream& o, const TConjuntoFicherosObjeto& ficheros) {
  o << "ficheros=" << ficheros.GetCount() << " cargado=" << ficheros.GetCargado() << " cambiado=" << ficheros.GetCambiado()
    << "\n";
  for (int i = 0; i < ficheros.GetCount(); ++i) {
    const TFicheroAdjunto& f = ficheros.GetItem(i);
    o << "  fichero: '" << f.GetPath() << "' '" << f.GetDescripcion() << "' " << f.GetFecha() << " "
      << (f.TieneContenido() ? *f.GetContenido() : std::string("NULL")) << "\n";
  }
}
