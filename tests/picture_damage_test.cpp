#include "pc/picture_damage.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "pc/display_adapter.h"

namespace {

using Span = pc::PictureDamage::Span;

// The changed span of every line that has one: line, first x, last x.
std::vector<std::tuple<int, int, int>> Changed(const pc::PictureDamage& damage) {
  std::vector<std::tuple<int, int, int>> lines;
  for (int y = damage.firstLine(); y <= damage.lastLine(); ++y) {
    if (std::optional<Span> span = damage.Line(y)) lines.emplace_back(y, span->firstX, span->lastX);
  }
  return lines;
}

pc::DisplayAdapter CleanVgaPicture() {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  display.ClearDamage();
  return display;
}

TEST(PictureDamage, AModeSwitchChangesTheWholePicture) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kEgaGraphicsMode);
  EXPECT_EQ(display.damage().firstLine(), 0);
  EXPECT_EQ(display.damage().lastLine(), 349);
  EXPECT_EQ(Changed(display.damage()).size(), 350u);
  display.ClearDamage();
  EXPECT_TRUE(display.damage().Empty());
}

TEST(PictureDamage, PixelsAndSpansMarkOnlyThePixelsThatTookANewColour) {
  pc::DisplayAdapter display = CleanVgaPicture();
  display.SetPixel(10, 5, 0);  // black already
  display.FillPixelSpan(6, 0, 639, 0);
  EXPECT_TRUE(display.damage().Empty());

  display.SetPixel(10, 5, 4);
  display.SetPixel(300, 5, 4);
  display.FillPixelSpan(7, 20, 40, 2);
  display.FillPixelSpan(7, 10, 50, 2);  // 20-40 are green already
  EXPECT_EQ(Changed(display.damage()),
            (std::vector<std::tuple<int, int, int>>{{5, 10, 300}, {7, 10, 50}}));
}

TEST(PictureDamage, ScrollsAndClearsMarkTheLinesOfTheirRows) {
  pc::DisplayAdapter display = CleanVgaPicture();
  display.ScrollUp(1, 29, pc::TextCell{});  // the bubbles' scroll: lines 0-463
  EXPECT_EQ(display.damage().firstLine(), 0);
  EXPECT_EQ(display.damage().lastLine(), 463);
  EXPECT_EQ(Changed(display.damage())[100], (std::tuple{100, 0, 639}));
  display.ClearDamage();
  display.FillRows(30, 30, pc::TextCell{});
  EXPECT_EQ(display.damage().firstLine(), 464);
  EXPECT_EQ(display.damage().lastLine(), 479);
}

// A scroll is recorded for hosts that can move what the terminal shows: the moves of one region
// add up, scrolls of different regions leave only the marked lines, and taking the record (or a
// mode switch) forgets it.
TEST(PictureDamage, RecordsTheOneScrollSinceTheRecordWasTaken) {
  using Scroll = pc::PictureDamage::Scroll;
  pc::DisplayAdapter display = CleanVgaPicture();
  EXPECT_EQ(display.damage().scroll(), std::nullopt);
  display.ScrollUp(1, 29, pc::TextCell{' ', 0});
  EXPECT_EQ(display.damage().scroll(), (Scroll{0, 463, 16}));
  EXPECT_EQ(Changed(display.damage()).size(), 464u) << "the lines are marked too";
  display.ScrollUp(1, 29, pc::TextCell{' ', 0});
  EXPECT_EQ(display.damage().scroll(), (Scroll{0, 463, 32}));
  display.ScrollUp(1, 10, pc::TextCell{' ', 0});
  EXPECT_EQ(display.damage().scroll(), std::nullopt) << "two regions moved";
  display.ClearDamage();
  display.ScrollUp(1, 29, pc::TextCell{' ', 0});
  EXPECT_EQ(display.damage().scroll(), (Scroll{0, 463, 16})) << "a new record";
  display.SetMode(pc::kVgaGraphicsMode);
  EXPECT_EQ(display.damage().scroll(), std::nullopt) << "a new picture";
}

}  // namespace
