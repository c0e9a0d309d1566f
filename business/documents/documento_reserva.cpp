// The booking written once at the end of a save (TDocumento::Reservar).
#include "business/core/bloqueo.h"
#include "business/core/foto_filas.h"
#include "business/documents/documento.h"

bool TDocumento::Reservar(TIBSQL& sql, bool reservar) {
  ExigirLecturaCompleta();
  ExigirTransaccionActiva(sql);
  if (Datos().Stock == reservar) return false;
  TIBQuery query(sql.Database(), sql.Transaction());
  if (!ComprobarReserva(query, reservar)) return false;
  const TFotoFilas escritas = FotoReserva();
  CalcularTotales(query);
  MoverReserva(sql, query, reservar);
  Datos().Stock = reservar;
  try {
    if (FotoReserva() == escritas) {
      Comprobar(query, TModoGuardado::Modificar);  // as the whole write checks
      ModificarParcial(sql, TEscrituraParcial::Stock);
    } else {
      Modificar(sql);
    }
  } catch (...) {
    // The caller rolls the booking back: the object says what is stored.
    Datos().Stock = !reservar;
    throw;
  }
  return true;
}

bool TDocumento::ComprobarReserva(TIBQuery&, bool) { return true; }

TFotoFilas TDocumento::FotoReserva() const { return {}; }

void TDocumento::MoverReserva(TIBSQL& sql, TIBQuery&, bool reservar) { MoverStock(sql, reservar ? 1 : -1); }
