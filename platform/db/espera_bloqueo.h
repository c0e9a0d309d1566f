// Waiting for a row lock. The transactions are no-wait: a row that another
// transaction holds fails a statement at once. A caller that would rather queue
// behind the holder (saves numbering one series, one after the other) runs its
// locking statement through EsperarBloqueo, which tries it again after short
// sleeps until it gets the lock or the wait runs out.
#pragma once

#include <chrono>
#include <functional>

// Runs `intento` (a statement that locks rows in the caller's transaction; a
// refused try leaves nothing behind, as every refused statement) until it meets
// no lock conflict (EsConflictoDeBloqueo). After a conflict the thread sleeps a
// while (from 2 ms, doubling up to 50 ms, never past the end of the wait) and
// tries again; once `espera` of real time from the first try has passed, the
// last conflict reaches the caller. Any other error reaches it at once. With
// `espera` 0 it is one try.
void EsperarBloqueo(std::chrono::milliseconds espera, const std::function<void()>& intento);
