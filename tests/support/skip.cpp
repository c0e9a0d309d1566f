#include "tests/support/skip.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Tracks whether a test runs itself: GoogleTest holds its lock while it reports
// a result, so the listener may not ask it.
class TSkipRule : public ::testing::EmptyTestEventListener {
  bool inATest_ = false;

  void OnTestStart(const ::testing::TestInfo&) override { inATest_ = true; }
  void OnTestEnd(const ::testing::TestInfo&) override { inATest_ = false; }

  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    const bool outsideATest = !inATest_;
    const bool deliberate = std::string(result.message()).find(kTavenorSkipMark) != std::string::npos;
    if (result.skipped() && !deliberate) {
      End("a test was skipped without TAVENOR_SKIP: only a deliberate skip may skip");
    } else if (result.failed() && outsideATest) {
      End("a failure outside any test (a suite's set-up): its tests cannot run");
    }
  }

  static void End(const char* why) {
    std::fflush(stdout);
    std::fprintf(stderr, "[  FAILED  ] %s\n", why);
    std::fflush(stderr);
    std::_Exit(1);
  }
};

}  // namespace

void InstallSkipRule() {
  // After the result printer, so the failure's own text is out first.
  ::testing::UnitTest::GetInstance()->listeners().Append(new TSkipRule);
}
