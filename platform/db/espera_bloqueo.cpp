/*
 * Retries a locking statement until it succeeds, fails otherwise or exhausts a steady-clock
 * deadline, checked only after a failed try, so one try is made.
 */
#include "platform/db/espera_bloqueo.h"

#include <algorithm>
#include <thread>

#include "platform/db/ib_error.h"

void EsperarBloqueo(std::chrono::milliseconds espera, const std::function<void()>& intento) {
  using Reloj = std::chrono::steady_clock;
  const Reloj::time_point fin = Reloj::now() + espera;
  std::chrono::milliseconds pausa{2};
  for (;;) {
    try {
      intento();
      return;
    } catch (const EIBError& e) {
      if (!EsConflictoDeBloqueo(e)) throw;
      const Reloj::time_point ahora = Reloj::now();
      if (ahora >= fin) throw;
      std::this_thread::sleep_for(std::min<Reloj::duration>(pausa, fin - ahora));
      // Successive pauses are 2, 4, 8, 16, 32, then 50 ms.
      pausa = std::min(pausa * 2, std::chrono::milliseconds{50});
    }
  }
}
