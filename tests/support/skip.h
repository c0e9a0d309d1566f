// What a skipped test means in this project. A test that cannot run on this
// machine (no root, no tmpfs) says why with TAVENOR_SKIP and is reported as
// skipped. Any other skip, and any failure outside a test (a suite's set-up that
// could not reach its database), ends the test program at once with exit status
// 1: GoogleTest would mark the suite's tests skipped, which CTest counts as no
// failure.
#pragma once

#include <gtest/gtest.h>

#define TAVENOR_SKIP(why) GTEST_SKIP() << kTavenorSkipMark << why

inline constexpr const char* kTavenorSkipMark = "deliberately skipped: ";

// Called by the tests' main functions after InitGoogleTest.
void InstallSkipRule();
