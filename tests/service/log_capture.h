// Collects every log record while it lives (installs itself as the log sink).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/log.h"

struct TLogRecord {
  TLogKind kind;
  int nivel;
  std::string usuario, bd, mensaje;
};

class LogCapture {
 public:
  LogCapture() {
    SetLogSink([this](TLogKind kind, int nivel, const std::string& usuario, const std::string& bd,
                      const std::string& mensaje) {
      std::lock_guard lock(mutex_);
      records_.push_back({kind, nivel, usuario, bd, mensaje});
    });
  }
  ~LogCapture() { SetLogSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<TLogRecord> Records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // Records whose message starts with `mensaje`.
  int Count(const std::string& mensaje) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const TLogRecord& r) {
      return r.mensaje.rfind(mensaje, 0) == 0;
    }));
  }
  bool Contains(const std::string& mensaje) { return Count(mensaje) > 0; }

 private:
  std::mutex mutex_;
  std::vector<TLogRecord> records_;
};

// A fixture with a LogCapture for the whole test.
class LogCaptureTest : public ::testing::Test {
 protected:
  std::vector<TLogRecord> Records() { return capture_.Records(); }

 private:
  LogCapture capture_;
};
