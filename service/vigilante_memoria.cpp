/*
 * Decides on each tick whether the service needs a restart, using only the functions given in
 * TEntorno. Tick reads the state and either checks memory or tries to start a stopped service;
 * other states do nothing.
 */
#include "service/vigilante_memoria.h"

#include <exception>
#include <string>

#include "platform/rtl/log.h"

namespace {

constexpr std::int32_t kEstadoParado = 1;
constexpr std::int32_t kEstadoEnMarcha = 4;
// Above the default MemoriaLibreMinima, so an unreadable status does not count as a shortage.
constexpr std::uint64_t kMemoriaDesconocida = 2000000;  // KB, when the machine's status is unreadable
constexpr std::int64_t kPasoRegistro = 100000;         // KB of growth between two logged figures

void Log(TNivelLog nivel, const std::string& mensaje) { EscribirLog(nivel, "Sistema", "-", mensaje); }

}  // namespace

TVigilanteMemoria::TVigilanteMemoria(std::int32_t memoriaMaximaKb, TEntorno entorno)
    : MemoriaMaxima(memoriaMaximaKb), FEntorno(std::move(entorno)) {}

void TVigilanteMemoria::Tick() {
  try {
    UltimoEstado = FEntorno.estadoServicio();
    if (UltimoEstado == kEstadoEnMarcha) {
      ComprobarMemoria();
      ArranquesIntentados = 0;
    } else if (UltimoEstado == kEstadoParado) {
      if (ArranquesIntentados == 0) {
        Log(TNivelLog::Error, "inic");
        Log(TNivelLog::Informacion, "El servicio Tavenor está detenido. Intentando iniciarlo...");
      }
      // Counted before the call, so an attempt that raises still counts and the next tick does not
      // repeat the opening messages. A running state sets it back to 0.
      ++ArranquesIntentados;
      FEntorno.reiniciarServicio();
    }
  } catch (const std::exception& e) {
    Log(TNivelLog::Error, std::string("Error comprobando memoria: ") + e.what());
  }
}

void TVigilanteMemoria::ComprobarMemoria() {
  if (MemoriaMaxima <= 0) return;
  try {
    const std::optional<TSystemMemory> sistema = FEntorno.memoriaSistema();
    const std::uint64_t total = sistema ? sistema->totalKb : kMemoriaDesconocida;
    const std::uint64_t libre = sistema ? sistema->availableKb : kMemoriaDesconocida;
    const std::optional<TProcessMemory> proceso = FEntorno.memoriaProceso();
    // An unreadable process counts as 0 KB, which neither logs nor restarts.
    const std::int64_t uso = proceso ? static_cast<std::int64_t>(proceso->PeakPrivateKb()) : 0;

    // From 0, a use of 150000 is logged; the next figure logged must pass 250000.
    if (uso > MemoriaRegistrada + kPasoRegistro) {
      Log(TNivelLog::Informacion, "Memoria del sistema (kb): " + std::to_string(total));
      Log(TNivelLog::Informacion, "Memoria utilizada por Tavenor (kb): " + std::to_string(uso));
      Log(TNivelLog::Informacion, "Memoria libre (kb): " + std::to_string(libre));
      MemoriaRegistrada = uso;
    }
    // With a limit of 1000000 and 90000 free, a use of 600000 restarts the service and 400000 does
    // not.
    if (libre < MemoriaLibreMinima && uso > MemoriaMaxima / 2) {
      Log(TNivelLog::Informacion, "El sistema se está quedando sin memoria disponible. Liberando memoria de Tavenor");
      FEntorno.reiniciarServicio();
    } else if (uso > MemoriaMaxima) {
      Log(TNivelLog::Informacion, "El servicio Tavenor se reiniciará para liberar memoria.");
      FEntorno.reiniciarServicio();
    } else {
      // Comes after the peak was read, because returning memory starts a new one. The figure
      // reported next is the current use, not the peak.
      if (FEntorno.devolverMemoria) FEntorno.devolverMemoria();
      if (FEntorno.usoTrasDevolver)
        if (const std::optional<TProcessMemory> tras = FEntorno.memoriaProceso())
          FEntorno.usoTrasDevolver(static_cast<std::int64_t>(tras->PrivateKb()));
    }
  } catch (...) {
    // A failed check waits for the next tick.
  }
}
