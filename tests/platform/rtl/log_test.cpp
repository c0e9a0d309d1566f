/*
 * Checks that log calls reach the installed sink with their fields and log kind, and that the sink
 * may be absent, throw, log again, replace itself or be swapped while threads log. The sink is
 * shared by the whole process, so tests that install their own leave none behind.
 */
#include "platform/rtl/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/service/log_capture.h"

using LogSeam = LogCaptureTest;

TEST_F(LogSeam, ForwardsEachRecordToTheSinkWithItsLog) {
  EscribirLog(4, "jlopez", "EMPRESA1", "Error leyendo cliente");
  EscribirLogDebug(2, "", "", "Consulta lenta");
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, TLogKind::Main);
  EXPECT_EQ(records[0].nivel, 4);
  EXPECT_EQ(records[0].usuario, "jlopez");
  EXPECT_EQ(records[0].bd, "EMPRESA1");
  EXPECT_EQ(records[0].mensaje, "Error leyendo cliente");
  EXPECT_EQ(records[1].kind, TLogKind::Debug);
  EXPECT_EQ(records[1].mensaje, "Consulta lenta");
}

TEST(LogSeamSink, WithoutSinkNothingIsWritten) {
  SetLogSink(nullptr);
  EscribirLog(0, "Sistema", "-", "perdido");
  EscribirLogDebug(0, "Sistema", "-", "perdido");
  // Installed after the two lost calls: records are dropped without a sink, not kept for the next
  // one.
  LogCapture log;
  EscribirLog(2, "Sistema", "-", "visto");
  const auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].mensaje, "visto");
}

TEST(LogSeamSink, ExceptionsFromTheSinkAreSwallowed) {
  SetLogSink([](TLogKind, int, const std::string&, const std::string&, const std::string&) {
    throw std::runtime_error("disco lleno");
  });
  EXPECT_NO_THROW(EscribirLog(0, "Sistema", "-", "x"));
  EXPECT_NO_THROW(EscribirLogDebug(0, "Sistema", "-", "x"));
  SetLogSink(nullptr);
}

TEST(LogSeamSink, SinkMayLogAndReplaceItself) {
  int calls = 0;
  SetLogSink([&calls](TLogKind, int, const std::string&, const std::string&,
                      const std::string& mensaje) {
    ++calls;
    if (mensaje == "primero") EscribirLog(2, "Sistema", "-", "segundo");
    // Removes the sink while two calls to it are still on the stack. The first two messages count
    // and the third finds no sink, hence 2.
    if (mensaje == "segundo") SetLogSink(nullptr);
  });
  EscribirLog(2, "Sistema", "-", "primero");
  EscribirLog(2, "Sistema", "-", "tercero");
  EXPECT_EQ(calls, 2);
}

TEST(LogSeamSink, SinkCanBeSwappedWhileThreadsLog) {
  std::atomic<int> delivered{0};
  const auto counting = [&delivered](TLogKind, int, const std::string&, const std::string&,
                                     const std::string&) { ++delivered; };
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&stop] {
      while (!stop) EscribirLog(2, "Sistema", "-", "latido");
    });
  // Odd turns install the counter and even ones an empty sink, so the writers can meet both.
  for (int i = 0; i < 2000; ++i) SetLogSink(i % 2 ? TLogSink(counting) : TLogSink());
  SetLogSink(counting);
  while (delivered == 0) std::this_thread::yield();
  stop = true;
  // Writers must be done before the count is taken, or a call still under way could raise it.
  for (auto& w : writers) w.join();
  SetLogSink(nullptr);
  const int after = delivered;
  EscribirLog(2, "Sistema", "-", "latido");
  EXPECT_EQ(delivered, after);
}
