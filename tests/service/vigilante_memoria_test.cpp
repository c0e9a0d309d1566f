/*
 * Drives the memory watch of the service against a simulated machine, one Tick at a time. A tick
 * looks first at the service state: a stopped service is started, and a running one has its memory
 * measured against the limit. Depending on the figures, it then either restarts the service or
 * hands freed memory back and reports the use that remains. Maquina supplies the readings and
 * records the restarts and reports, so the tests need neither a real service nor real memory
 * pressure. MemoriaPeticiones is checked separately as plain arithmetic.
 */
#include "service/vigilante_memoria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/tavenor_service.h"
#include "tests/service/log_capture.h"

namespace {

// Stands in for the service and the machine. The functions returned by Entorno capture this
// object's address, so it must outlive the watch and stay where it is; changing a field between
// ticks changes the next reading.
struct Maquina {
  // With 4 the memory check runs, whereas 1 means stopped.
  std::int32_t estado = 4;
  // Without a value, the reading fails, as for a process that cannot be examined; libreKb works
  // the same way for the machine.
  std::optional<std::uint64_t> usoKb = 0;
  std::optional<std::uint64_t> libreKb = 3000000;
  int reinicios = 0;
  std::uint64_t devolvibleKb = 0;  // freed, kept by the allocator until handed back
  std::uint64_t picoKb = 0;        // the most held since the last hand-back (0: the use)
  std::vector<std::int64_t> usosTrasDevolver;

  TVigilanteMemoria::TEntorno Entorno() {
    return {[this] { return estado; },
            [this]() -> std::optional<TProcessMemory> {
              if (!usoKb) return std::nullopt;
              return TProcessMemory{*usoKb, 0, picoKb, 0, 0};
            },
            [this]() -> std::optional<TSystemMemory> {
              if (!libreKb) return std::nullopt;
              return TSystemMemory{8000000, *libreKb};
            },
            [this] { ++reinicios; },
            [this] {
              // The subtraction is unsigned, so devolvibleKb must not exceed the use.
              if (usoKb) *usoKb -= devolvibleKb;
              devolvibleKb = 0;
              picoKb = 0;
            },
            [this](std::int64_t uso) { usosTrasDevolver.push_back(uso); }};
  }
};

TEST(VigilanteMemoria, RestartsWhenTheLimitIsPassed) {
  // Two rules restart the service: use above maxKb, or free memory under 100000 kB together with
  // use above half the limit. With a limit of 500000, the half is 250000, so 260000 restarts with
  // 90000 free but not with exactly 100000. A limit of 0 turns the check off, and an unreadable
  // machine leaves only the first rule.
  struct Caso {
    const char* nombre;
    std::int32_t maxKb;
    std::optional<std::uint64_t> uso, libre;
    int reinicios;
    const char* mensaje;  // expected restart message, or nullptr
  } casos[] = {
      {"below the limit", 500000, 480000, 3000000, 0, nullptr},
      {"above the limit", 500000, 510000, 3000000, 1, "El servicio Tavenor se reiniciará para liberar memoria."},
      {"short of memory, above half", 500000, 260000, 90000, 1,
       "El sistema se está quedando sin memoria disponible. Liberando memoria de Tavenor"},
      {"free exactly at the minimum", 500000, 260000, 100000, 0, nullptr},
      {"short of memory, below half", 500000, 240000, 90000, 0, nullptr},
      {"check off", 0, 9000000, 10, 0, nullptr},
      {"process unreadable", 500000, std::nullopt, 10, 0, nullptr},
      {"machine unreadable: plain limit", 500000, 510000, std::nullopt, 1,
       "El servicio Tavenor se reiniciará para liberar memoria."},
  };
  for (const auto& c : casos) {
    // A new capture for each case keeps a message of one from satisfying the next.
    LogCapture log;
    Maquina m;
    m.usoKb = c.uso;
    m.libreKb = c.libre;
    TVigilanteMemoria vigilante(c.maxKb, m.Entorno());
    vigilante.Tick();
    EXPECT_EQ(m.reinicios, c.reinicios) << c.nombre;
    if (c.mensaje) {
      EXPECT_TRUE(log.Contains(c.mensaje)) << c.nombre;
    }
  }
}

// The watch judges the most the process held since the last tick, freed
// memory the allocator still keeps included; only a check that restarts nothing
// then hands freed memory back (starting the next peak) and tells the use after.
TEST(VigilanteMemoria, MeasuresThePeakBeforeItFrees) {
  // In the first case the peak of 520000 is judged, not the current 300000, so the service
  // restarts and nothing is handed back or reported. In the last, 480000 is under the limit, and
  // the hand-back then lowers the use from 450000 to 350000, which is the figure reported.
  struct Caso {
    const char* nombre;
    std::uint64_t uso, pico, devolvible;
    int reinicios;
    const char* registrado;  // the use logged
    std::uint64_t usoDespues;
    std::vector<std::int64_t> trasDevolver;
  } casos[] = {
      {"a peak between ticks past the limit", 300000, 520000, 0, 1, "520000", 300000, {}},
      {"freed memory the allocator keeps counts", 520000, 0, 100000, 1, "520000", 520000, {}},
      {"below the limit: handed back after", 450000, 480000, 100000, 0, "480000", 350000, {350000}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    LogCapture log;
    Maquina m;
    m.usoKb = c.uso;
    m.picoKb = c.pico;
    m.devolvibleKb = c.devolvible;
    TVigilanteMemoria vigilante(500000, m.Entorno());
    vigilante.Tick();
    EXPECT_EQ(m.reinicios, c.reinicios);
    EXPECT_TRUE(log.Contains(std::string("Memoria utilizada por Tavenor (kb): ") + c.registrado));
    EXPECT_EQ(*m.usoKb, c.usoDespues);
    EXPECT_EQ(m.usosTrasDevolver, c.trasDevolver);
  }
  // The next tick measures from the hand-back on.
  LogCapture log;
  Maquina m;
  m.usoKb = 200000;
  m.picoKb = 480000;
  TVigilanteMemoria vigilante(500000, m.Entorno());
  vigilante.Tick();
  // The first tick reset the peak, so this one is judged on 310000. That is below the 480000
  // already logged, so the recorded figure stays.
  m.usoKb = 310000;
  vigilante.Tick();
  EXPECT_EQ(vigilante.MemoriaRegistrada, 480000);
  EXPECT_EQ(m.usosTrasDevolver, (std::vector<std::int64_t>{200000, 310000}));
}

// What the requests may hold: three quarters of what the limit leaves beside the
// service at rest, the rest being the use less what the requests hold, never
// below an eighth of the limit.
TEST(VigilanteMemoria, TheRequestMemoryIsWhatTheLimitLeavesBesideTheServiceAtRest) {
  // The limit and the use are in kB, but the memory held by requests and the result are in bytes.
  constexpr std::size_t kKb = 1024;
  const struct {
    const char* nombre;
    std::int64_t usoKb;
    std::size_t enPeticiones, esperado;
  } casos[] = {
      {"at rest", 100000, 0, 300000 * kKb},
      {"what requests hold is not the rest", 300000, 200000 * kKb, 300000 * kKb},
      {"a use past the limit: an eighth of it", 520000, 0, 62500 * kKb},
      {"requests holding more than the use counts", 10000, 20000 * kKb, 375000 * kKb},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(MemoriaPeticiones(500000, c.usoKb, c.enPeticiones), c.esperado);
  }
}

TEST(VigilanteMemoria, LogsTheFiguresEachTimeTheUseGrowsByAHundredThousand) {
  LogCapture log;
  Maquina m;
  TVigilanteMemoria vigilante(500000, m.Entorno());
  // The growth must exceed 100000 since the last logged figure, which starts at 0. So 100000 is
  // silent and 100001 is logged; 200001 is exactly 100000 more and silent, and 200002 is logged
  // once.
  for (std::uint64_t uso : {100000u, 100001u, 150000u, 200001u, 200002u, 200002u}) {
    m.usoKb = uso;
    vigilante.Tick();
  }
  EXPECT_EQ(log.Count("Memoria utilizada por Tavenor (kb): "), 2);
  EXPECT_TRUE(log.Contains("Memoria utilizada por Tavenor (kb): 100001"));
  EXPECT_TRUE(log.Contains("Memoria utilizada por Tavenor (kb): 200002"));
  EXPECT_TRUE(log.Contains("Memoria del sistema (kb): 8000000"));
  EXPECT_EQ(vigilante.MemoriaRegistrada, 200002);
}

TEST(VigilanteMemoria, AStoppedServiceIsStartedAtEveryTickAndLoggedOnce) {
  LogCapture log;
  Maquina m;
  m.estado = 1;
  TVigilanteMemoria vigilante(0, m.Entorno());  // MaxMem 0 still restarts a stopped service
  for (int i = 0; i < 3; ++i) vigilante.Tick();
  EXPECT_EQ(m.reinicios, 3);
  // The fragment also occurs in the restart message, so a count of one shows that the start
  // attempt is the only such entry.
  EXPECT_EQ(log.Count("inic"), 1);
  EXPECT_EQ(log.Count("El servicio Tavenor está detenido. Intentando iniciarlo..."), 1);
  // Seeing the service running again resets the count of attempts.
  m.estado = 4;
  vigilante.Tick();
  EXPECT_EQ(vigilante.ArranquesIntentados, 0);
  for (std::int32_t otro : {0, 2, 3, 7}) {  // pending, paused, unreadable: nothing
    m.estado = otro;
    vigilante.Tick();
  }
  EXPECT_EQ(m.reinicios, 3);
}

TEST(VigilanteMemoria, AFailingStateQueryIsLogged) {
  LogCapture log;
  Maquina m;
  auto entorno = m.Entorno();
  // The watch must catch this inside Tick; an exception leaving it would end the test here.
  entorno.estadoServicio = []() -> std::int32_t { throw std::runtime_error("sin systemd"); };
  TVigilanteMemoria vigilante(500000, entorno);
  vigilante.Tick();
  EXPECT_TRUE(log.Contains("Error comprobando memoria: sin systemd"));
}

}  // namespace
