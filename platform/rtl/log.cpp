#include "platform/rtl/log.h"

#include <memory>
#include <mutex>

namespace {

std::mutex sink_mutex;
std::shared_ptr<const TLogSink> current_sink;

// The sink is called outside the lock, so a slow write does not hold up
// SetLogSink and a sink may itself log.
void Forward(TLogKind kind, int nivel, const std::string& usuario, const std::string& bd,
             const std::string& mensaje) noexcept {
  std::shared_ptr<const TLogSink> sink;
  {
    std::lock_guard lock(sink_mutex);
    sink = current_sink;
  }
  if (!sink) return;
  try {
    (*sink)(kind, nivel, usuario, bd, mensaje);
  } catch (...) {
  }
}

}  // namespace

void SetLogSink(TLogSink sink) {
  auto next = sink ? std::make_shared<const TLogSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex);
  current_sink.swap(next);
  // The old sink is released after the lock when `next` goes out of scope.
}

void EscribirLog(int nivel, const std::string& usuario, const std::string& bd,
                 const std::string& mensaje) noexcept {
  Forward(TLogKind::Main, nivel, usuario, bd, mensaje);
}

void EscribirLogDebug(int nivel, const std::string& usuario, const std::string& bd,
                      const std::string& mensaje) noexcept {
  Forward(TLogKind::Debug, nivel, usuario, bd, mensaje);
}
