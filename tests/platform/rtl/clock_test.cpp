/*
 * Checks that RelojActual gives the system clock unless a TAmbitoReloj on the same thread has set
 * another, and that leaving a scope brings back the clock before it.
 */
#include "platform/rtl/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/manual_clock.h"

TEST(RelojActualTest, ScopesNestAndStayOnTheirThread) {
  TManualClock primero(EncodeDateTime({2020, 1, 2, 3, 4, 5, 0}));
  TManualClock segundo(EncodeDateTime({2021, 6, 7, 8, 9, 10, 0}));
  EXPECT_EQ(&RelojActual(), &SystemClock());
  {
    TAmbitoReloj a(primero);
    EXPECT_EQ(RelojActual().Now(), primero.Now());
    {
      TAmbitoReloj b(segundo);
      EXPECT_EQ(RelojActual().Now(), segundo.Now());
      // The new thread opens no scope, so it must see the system clock although two scopes are
      // open here.
      const TClock* otroHilo = nullptr;
      std::thread([&] { otroHilo = &RelojActual(); }).join();
      EXPECT_EQ(otroHilo, &SystemClock());
    }
    EXPECT_EQ(&RelojActual(), &primero);
  }
  EXPECT_EQ(&RelojActual(), &SystemClock());
}
