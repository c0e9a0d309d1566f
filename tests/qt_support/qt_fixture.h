// What every Qt suite shares (the panel's and the desktop's): waiting on the
// event loop, answering modal boxes, and an opener that records what it was
// asked to open. The suites run with QT_QPA_PLATFORM=offscreen.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "platform/os/opener.h"

class TOpenerGrabador final : public IOpener {
 public:
  bool Abrir(const std::string& destino) override;
  std::vector<std::string> Abiertos() const;

 private:
  mutable std::mutex FMutex;
  std::vector<std::string> FAbiertos;
};

// Spins the event loop until `condicion` holds or `limite` passes.
bool Esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite = std::chrono::seconds(20));

// The text of the next modal box the application shows (waiting up to
// `limite`), answered by closing it through the application's active modal
// widget; "" when none came. Call before the action that shows it: it answers
// from a timer while the box's own loop runs.
class TRespuestaModal {
 public:
  explicit TRespuestaModal(std::chrono::milliseconds limite = std::chrono::seconds(20));
  ~TRespuestaModal();
  // Waits for the answer (spinning the event loop) and returns the box's text.
  QString Texto();

 private:
  struct TImpl;
  std::shared_ptr<TImpl> impl_;
};
