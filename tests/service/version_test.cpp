/*
 * Checks the integer key of a four-part version, the ordering of versions and their dotted text,
 * including values outside the normal ranges, where the key fails or misorders.
 */
#include "service/version.h"

#include <gtest/gtest.h>

TEST(Version, ComoNumero) {
  struct Case { TVersion version; int width; int key; } cases[] = {
      {{7, 1, 0, 0}, 3, 70100000},
      {{7, 1, 0, 12}, 3, 70100012},
      {{10, 2, 3, 456}, 3, 100203456},
      {{99, 99, 99, 999}, 3, 999999999},
      {{0, 0, 0, 0}, 3, 0},
      {{7, 100, 0, 0}, 3, 710000000},  // text 0710000000
      {{22, 100, 0, 0}, 3, -1},        // beyond 2147483647
      {{7, -1, 0, 0}, 3, -1},          // "-" inside the text
      {{7, 1, 0, -5}, 3, -1},
      {{-7, 1, 0, 0}, 3, -70100000},
      {{7, 1, 0, 12}, 0, 7010012},
      {{7, 1, 0, 12}, 4, 701000012},
      {{7, 1, 0, 12}, 5, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.version.ComoNumero(c.width), c.key) << c.version.ComoTexto() << " w" << c.width;
}

TEST(Version, EsAnterior) {
  // The results agree with comparing keys: 7.2 gives 70200000 and 7.10 gives 71000000, while 7.100
  // grows to 710000000 and passes 8.0.
  struct Case { TVersion first, second; bool earlier; } cases[] = {
      {{7, 1, 0, 5}, {7, 1, 0, 10}, true},
      {{7, 1, 0, 10}, {7, 1, 0, 5}, false},
      {{7, 1, 0, 0}, {7, 1, 0, 0}, false},
      {{7, 2, 0, 0}, {7, 10, 0, 0}, true},
      {{6, 99, 99, 999}, {7, 0, 0, 0}, true},
      {{8, 0, 0, 0}, {7, 100, 0, 0}, true},  // outside the bounds the order breaks
      {{22, 100, 0, 0}, {0, 0, 0, 0}, true},   // key -1
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVersion::EsAnterior(c.first, c.second), c.earlier)
        << c.first.ComoTexto() << " < " << c.second.ComoTexto();
}

TEST(Version, ComoTexto) {
  EXPECT_EQ(TVersion(7, 1, 0, 0).ComoTexto(), "7.1.0.0");
  EXPECT_EQ(TVersion(7, 1, 0, 12).ComoTexto(), "7.1.0.12");
  EXPECT_EQ(TVersion(10, 2, 3, 456).ComoTexto(), "10.2.3.456");
  TVersion v(1, 0, 0, 0);
  v.build = 3;
  EXPECT_EQ(v.ComoTexto(), "1.0.0.3");
  EXPECT_EQ(v.ComoNumero(3), 10000003);
}
