// Two tests for the skip rule of the tests' main: run one at a time by CTest
// (tests/checks/CMakeLists.txt), never discovered as tests of their own.
#include "tests/support/skip.h"

TEST(SkipRuleProbe, PlainSkip) { GTEST_SKIP() << "no reason the rule knows"; }

TEST(SkipRuleProbe, DeliberateSkip) { TAVENOR_SKIP("needs what this machine lacks"); }
