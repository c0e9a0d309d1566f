// Test fixture that installs a sink collecting every log record, and removes it.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "service/log.h"

struct TLogRecord {
  TLogKind kind;
  int nivel;
  std::string usuario, bd, mensaje;
};

class LogCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink([this](TLogKind kind, int nivel, const std::string& usuario,
                      const std::string& bd, const std::string& mensaje) {
      std::lock_guard lock(mutex_);
      records_.push_back({kind, nivel, usuario, bd, mensaje});
    });
  }
  void TearDown() override { SetLogSink(nullptr); }

  std::vector<TLogRecord> Records() {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  std::mutex mutex_;
  std::vector<TLogRecord> records_;
};
