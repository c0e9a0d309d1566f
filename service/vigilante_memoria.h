// TVigilanteMemoria: the memory watch. Every tick (10 s) it asks the service's
// state; while the service runs it measures the most private memory the process
// has held since the last tick (a peak between two ticks is seen) and restarts
// the service when that use passes MemoriaMaxima, or half of it while the
// machine's available memory is below MemoriaLibreMinima; it logs the figures each
// time the use has grown 100000 KB since last logged. Only then does it hand what
// the allocator keeps of freed memory back to the system (which starts the next
// peak) and tell what the process holds after it. A service found stopped is
// started again, logging only the first tick of a row.
//
// Runs on the event loop's thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/os/process_memory.h"

class TVigilanteMemoria {
 public:
  // The outside world, replaceable in tests.
  struct TEntorno {
    std::function<std::int32_t()> estadoServicio;  // 1 stopped, 4 running, others…
    std::function<std::optional<TProcessMemory>()> memoriaProceso;
    std::function<std::optional<TSystemMemory>()> memoriaSistema;
    std::function<void()> reiniciarServicio;
    // Hands freed memory back and starts a new peak; may be empty.
    std::function<void()> devolverMemoria;
    // Told, after a check that restarted nothing, the process's use in KB once
    // freed memory has gone back; may be empty.
    std::function<void(std::int64_t)> usoTrasDevolver;
  };

  // `memoriaMaximaKb` is the limit ([DataSnap Server] MaxMem x 1000); 0 or less
  // switches the memory check off.
  TVigilanteMemoria(std::int32_t memoriaMaximaKb, TEntorno entorno);

  // One timer tick. Never raises: errors are logged ("Error comprobando memoria: ").
  void Tick();
  // One memory check (nothing when the limit is off); errors are swallowed.
  void ComprobarMemoria();

  std::int32_t UltimoEstado = 0;
  std::int32_t MemoriaMaxima;                 // KB
  std::uint32_t MemoriaLibreMinima = 100000;  // KB
  std::int64_t MemoriaRegistrada = 0;         // KB last logged
  std::int32_t ArranquesIntentados = 0;

 private:
  TEntorno FEntorno;
};
