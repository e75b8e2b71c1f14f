#include "hosts/common/xterm_colors.h"

#include <gtest/gtest.h>

namespace {

using namespace host::xterm;

TEST(XtermColors, TheTableIsTheCubeThenTheGreyRamp) {
  struct Case {
    int entry;
    pc::Rgb rgb;
  };
  for (const Case& c : {Case{16, {0, 0, 0}}, Case{17, {0, 0, 95}}, Case{130, {175, 95, 0}},
                        Case{196, {255, 0, 0}}, Case{231, {255, 255, 255}}, Case{232, {8, 8, 8}},
                        Case{243, {118, 118, 118}}, Case{255, {238, 238, 238}}}) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(kPalette[c.entry], c.rgb);
  }
}

TEST(XtermColors, RedAndBlueTradePlacesBetweenAnsiAndThePc) {
  // ANSI: black red green yellow blue magenta cyan white; the PC: black blue green cyan red
  // magenta brown light grey; the bright halves alike.
  const int pcOfAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int ansi = 0; ansi < kAnsiColors; ++ansi) {
    EXPECT_EQ(AnsiToPcColor(ansi), pcOfAnsi[ansi]) << ansi;
    EXPECT_EQ(PcColorToAnsi(pcOfAnsi[ansi]), ansi) << ansi;
    EXPECT_EQ(PcColorOfEntry(ansi), pcOfAnsi[ansi]) << "0-15 go by number, not by their RGB";
  }
}

// Both ways through the one rule: a PC colour's own RGB is itself, and each PC colour's nearest
// entry comes back to it.
TEST(XtermColors, TheNearestRuleGoesBothWays) {
  for (int color = 0; color < 16; ++color) {
    SCOPED_TRACE(color);
    EXPECT_EQ(NearestPcColor(pc::kPalette[color]), color);
    EXPECT_EQ(PcColorOfEntry(NearestFixedEntry(pc::kPalette[color])), color);
  }
  EXPECT_EQ(NearestFixedEntry(pc::kPalette[6]), 130) << "brown stays brown, not olive or orange";
  EXPECT_EQ(NearestPcColor({118, 118, 118}), 8);
  EXPECT_EQ(NearestPcColor({128, 128, 128}), 7) << "past the middle of the two greys";
}

}  // namespace
