/*
 * Checks the image lists of TFResources and the grey copies made by DisabledImages. The first test
 * covers each list's shape and ownership and which pictures differ; the second builds two tiny
 * images and compares single pixels of the result.
 */
#include "desktop/recursos.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

TEST(TFResources, ListsKeepTheirSizesAndCounts) {
  TFResources resources;
  struct Case {
    TImageList* list;
    int side, count;
  };
  for (const Case& c : {Case{resources.imlBaseActions22px, 22, 245}, Case{resources.imlBaseActions22px_disabled, 22, 245},
                        Case{resources.imlBaseActions32px, 32, 245}, Case{resources.imlBaseActions32px_disabled, 32, 245},
                        Case{resources.iml16px, 16, 45}}) {
    EXPECT_EQ(c.list->Count(), c.count);
    EXPECT_EQ(c.list->Width(), c.side);
    EXPECT_EQ(c.list->ColorDepth(), 32);
    EXPECT_EQ(c.list->parent(), &resources);
    // Reading the last index shows that the list really holds its pictures, not merely a count.
    EXPECT_EQ(c.list->Image(c.count - 1).size(), QSize(c.side, c.side));
  }
  // The base window's pictures are drawn, the rest share the neutral glyph.
  const TImageList& actions = *resources.imlBaseActions32px;
  EXPECT_NE(actions.Image(TFResources::kCerrar), actions.Image(1));
  EXPECT_NE(actions.Image(TFResources::kAceptar), actions.Image(TFResources::kExportar));
  // The neutral glyph at 1 and at 244, the last index, is the same picture.
  EXPECT_EQ(actions.Image(1), actions.Image(244));
}

TEST(DisabledImages, GreyCopiesOnATransparentBackground) {
  QObject owner;
  TImageList source(&owner, 4, 4);
  QImage first(4, 4, QImage::Format_ARGB32);
  first.fill(Qt::transparent);
  first.setPixelColor(1, 1, Qt::black);
  first.setPixelColor(2, 2, Qt::white);
  source.Add(first);
  QImage opaque(4, 4, QImage::Format_ARGB32);
  opaque.fill(QColor(200, 10, 30));
  source.Add(opaque);

  TImageList* grey = DisabledImages(source);
  EXPECT_EQ(grey->parent(), &owner);
  ASSERT_EQ(grey->Count(), 2);
  EXPECT_EQ(grey->Width(), 4);
  // The first image too is drawn on medium grey, whose grey (208) is the mask.
  const QImage copy = grey->Image(0);
  EXPECT_EQ(copy.pixelColor(0, 0).alpha(), 0);
  // The expected greys fit average div 2 + 128: black 0 gives 128, white 255 gives 127 + 128 =
  // 255.
  EXPECT_EQ(copy.pixelColor(1, 1), QColor(128, 128, 128));
  EXPECT_EQ(copy.pixelColor(2, 2), QColor(255, 255, 255));
  // (200 + 10 + 30) div 3 = 80: grey 168.
  EXPECT_EQ(grey->Image(1).pixelColor(3, 3), QColor(168, 168, 168));
}

}  // namespace
