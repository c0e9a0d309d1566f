// GoogleTest's main for the Qt suites (panel, desktop): one Qt application for
// the process, and the skip rule of the other suites.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/skip.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InstallSkipRule();
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
