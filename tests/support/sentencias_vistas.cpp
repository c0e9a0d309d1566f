#include "tests/support/sentencias_vistas.h"

#include <mutex>
#include <ostream>
#include <stdexcept>

#include "platform/db/ib_statement.h"
#include "platform/db/observador_sentencias.h"

namespace {

// The watch and the texts it keeps, under one lock: a statement of another
// thread never reaches a watch that has ended.
std::mutex gMutex;
std::vector<std::string>* gTextos = nullptr;

void Observar(const TSentenciaEnviada& enviada) {
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gTextos != nullptr) gTextos->push_back(enviada.texto);
}

}  // namespace

TVigiaSentencias::TVigiaSentencias() {
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gTextos != nullptr) throw std::logic_error("TVigiaSentencias: another one is watching");
    gTextos = &textos_;
  }
  inicio_ = SentenciasEjecutadas();
  ObservarSentencias(&Observar);
}

TVigiaSentencias::~TVigiaSentencias() {
  ObservarSentencias(nullptr);
  const std::lock_guard<std::mutex> lock(gMutex);
  gTextos = nullptr;
}

TSentenciasVistas TVigiaSentencias::Vistas() const {
  TSentenciasVistas vistas;
  vistas.cuenta = SentenciasEjecutadas() - inicio_;
  const std::lock_guard<std::mutex> lock(gMutex);
  vistas.textos = textos_;
  return vistas;
}

void PrintTo(const TSentenciasVistas& vistas, std::ostream* salida) {
  *salida << vistas.cuenta << " statements";
  if (vistas.textos.size() != vistas.cuenta) *salida << " (" << vistas.textos.size() << " sent to the server)";
  *salida << ":";
  std::size_t n = 0;
  for (const std::string& texto : vistas.textos) {
    *salida << "\n  " << ++n << ". ";
    // A statement of several lines stays under its number.
    for (const char c : texto) {
      *salida << c;
      if (c == '\n') *salida << "     ";
    }
  }
}
