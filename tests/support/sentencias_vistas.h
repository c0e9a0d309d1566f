// The statements a stretch of a test runs, counted as SentenciasEjecutadas
// counts them, with the texts this process sent to the server, so that a failed
// count pin says which ran (EXPECT_EQ(vistas, 6u) prints them, one a line).
//
//   TVigiaSentencias vigia;
//   cliente.Llamar(…);
//   EXPECT_EQ(vigia.Vistas(), 6u);
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct TSentenciasVistas {
  std::uint64_t cuenta = 0;
  // As sent, "?" for each parameter; fewer than `cuenta` where a look-up was
  // answered without the server.
  std::vector<std::string> textos;

  // Equal by their count alone: the texts are what a failure prints.
  friend bool operator==(const TSentenciasVistas& a, const TSentenciasVistas& b) { return a.cuenta == b.cuenta; }
  friend bool operator==(const TSentenciasVistas& a, std::uint64_t cuenta) { return a.cuenta == cuenta; }
};

// "N statements:" and each text numbered on a line of its own.
void PrintTo(const TSentenciasVistas& vistas, std::ostream* salida);

// Watches every statement of the process, whatever its thread, while it lives;
// one at a time (a second raises std::logic_error).
class TVigiaSentencias {
 public:
  TVigiaSentencias();
  ~TVigiaSentencias();
  TVigiaSentencias(const TVigiaSentencias&) = delete;
  TVigiaSentencias& operator=(const TVigiaSentencias&) = delete;

  // What ran since it was made.
  TSentenciasVistas Vistas() const;

 private:
  std::uint64_t inicio_ = 0;
  std::vector<std::string> textos_;  // under the watch's lock (sentencias_vistas.cpp)
};

// What `accion` runs.
template <class F>
TSentenciasVistas SentenciasDe(F&& accion) {
  TVigiaSentencias vigia;
  accion();
  return vigia.Vistas();
}
