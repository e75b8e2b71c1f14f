/*
 * Checks how ChangedRegions reduces the difference between two 64 x 48 pictures to rectangles. A
 * test paints into the new picture only and compares the complete list, so order and exact edges
 * count as well.
 */
#include "hosts/terminal/picture_regions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using host::PixelRectangle;

// What the terminal shows and the picture now, 64 x 48 pixels; `paint` changes a rectangle.
struct TwoPictures {
  std::vector<uint8_t> shown = std::vector<uint8_t>(64 * 48, 0);
  // Copies `shown`, so it must stay declared after it.
  std::vector<uint8_t> now = shown;
  void Paint(PixelRectangle r, uint8_t color) {
    // All four edges belong to the rectangle: {5, 6, 5, 6} is one pixel.
    for (int y = r.top; y <= r.bottom; ++y) {
      for (int x = r.left; x <= r.right; ++x) now[y * 64 + x] = color;
    }
  }
  std::vector<PixelRectangle> Regions() const { return host::ChangedRegions({now, 64, 48}, shown); }
};

TEST(ChangedRegions, AreOneTightRectangleForEachGroupOfChangedPixels) {
  struct Case {
    const char* what;
    std::vector<PixelRectangle> painted;
    std::vector<PixelRectangle> expected;
  };
  // Touching at a corner is enough to join, as with 7, 7 and 8, 8. The L joins because its
  // bounding box, 0 to 40 both ways, covers the separate square.
  for (const Case& c : {
           Case{"nothing", {}, {}},
           Case{"one pixel", {{5, 6, 5, 6}}, {{5, 6, 5, 6}}},
           Case{"two apart, each its own",
                {{2, 2, 9, 9}, {40, 30, 50, 40}},
                {{2, 2, 9, 9}, {40, 30, 50, 40}}},
           Case{"two in touching tiles, one", {{2, 2, 7, 7}, {8, 8, 12, 12}}, {{2, 2, 12, 12}}},
           Case{"an L round another's corner, one",
                {{0, 0, 40, 1}, {0, 0, 1, 40}, {30, 30, 35, 35}},
                {{0, 0, 40, 40}}},
       }) {
    SCOPED_TRACE(c.what);
    TwoPictures pictures;
    for (const PixelRectangle& r : c.painted) pictures.Paint(r, 9);
    EXPECT_EQ(pictures.Regions(), c.expected);
  }
}

// Only what differs from what is shown counts: a pixel painted the colour it shows is no change.
TEST(ChangedRegions, LeaveOutPixelsThatShowTheirColourAlready) {
  TwoPictures pictures;
  // `now` was copied earlier and still holds 0 here until the paint below.
  pictures.shown[10 * 64 + 10] = 4;
  pictures.Paint({10, 10, 10, 10}, 4);
  pictures.Paint({30, 20, 31, 21}, 2);
  EXPECT_EQ(pictures.Regions(), (std::vector<PixelRectangle>{{30, 20, 31, 21}}));
}

}  // namespace
