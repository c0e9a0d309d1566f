// GoogleTest's main for the project's test programs, with the skip rule.
#include <gtest/gtest.h>

#include "tests/support/skip.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InstallSkipRule();
  return RUN_ALL_TESTS();
}
