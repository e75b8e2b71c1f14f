#include "hosts/terminal/terminal_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_palette.h"

namespace host {
namespace {

TEST(AttributeSgrTest, MapsPcColoursToEachColourDepth) {
  struct Case {
    uint8_t attribute;
    ColorDepth depth;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0x01, ColorDepth::kAnsi16, "\x1b[0;34;40m"},  // PC 1 blue is ANSI 4
      {0x04, ColorDepth::kAnsi16, "\x1b[0;31;40m"},  // PC 4 red is ANSI 1
      {0x06, ColorDepth::kAnsi16, "\x1b[0;33;40m"},  // PC 6 brown is ANSI 3
      {0x47, ColorDepth::kAnsi16, "\x1b[0;37;41m"},  // on red
      {0x1E, ColorDepth::kAnsi16, "\x1b[0;93;44m"},  // yellow on blue: bright foreground
      {0x08, ColorDepth::kAnsi16, "\x1b[0;90;40m"},  // dark grey is bright black
      {0x07, ColorDepth::kAnsi8, "\x1b[0;37;40m"},
      {0x1E, ColorDepth::kAnsi8, "\x1b[0;1;33;44m"},  // bright is bold in its base colour
      {0x9E, ColorDepth::kAnsi8, "\x1b[0;1;5;33;44m"},
      {0xF9, ColorDepth::kAnsi16, "\x1b[0;5;94;47m"},  // blink; the background stays 0-7
      {0x16, ColorDepth::kTrueColor, "\x1b[0;38;2;170;85;0m\x1b[48;2;0;0;170m"},
      {0x8F, ColorDepth::kTrueColor, "\x1b[0;5;38;2;255;255;255m\x1b[48;2;0;0;0m"},
      {0x4C, ColorDepth::kTrueColor, "\x1b[0;38;2;255;85;85m\x1b[48;2;170;0;0m"},
      {0x67, ColorDepth::kAnsi256, "\x1b[0;38;5;248;48;5;130m"},   // grey on brown
      {0x9E, ColorDepth::kAnsi256, "\x1b[0;5;38;5;227;48;5;19m"},  // no bold: 256 colours
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeSgr(c.attribute, c.depth), c.expected)
        << "attribute " << int{c.attribute} << ", depth " << static_cast<int>(c.depth);
  }
}

// The terminal's default colours differ between light and dark themes: no attribute may leave
// either colour to them.
TEST(AttributeSgrTest, EveryAttributeSetsBothColoursAfterAReset) {
  for (ColorDepth depth :
       {ColorDepth::kTrueColor, ColorDepth::kAnsi256, ColorDepth::kAnsi16, ColorDepth::kAnsi8}) {
    for (int attribute = 0; attribute < 256; ++attribute) {
      const std::string sgr = AttributeSgr(static_cast<uint8_t>(attribute), depth);
      ASSERT_TRUE(sgr.starts_with("\x1b[0;") && sgr.ends_with('m')) << sgr.substr(1);
      // The parameters of every SGR in turn; none holds more than ten, as some terminals
      // (mlterm) keep no more.
      std::vector<int> parameters;
      for (size_t start = 0; start < sgr.size(); start = sgr.find('m', start) + 1) {
        ASSERT_EQ(sgr.substr(start, 2), "\x1b[") << sgr.substr(1);
        const std::string one = sgr.substr(start + 2, sgr.find('m', start) - start - 2);
        int count = 0;
        for (size_t at = 0; at <= one.size(); at = one.find(';', at) + 1) {
          parameters.push_back(std::atoi(one.c_str() + at));
          ++count;
          if (one.find(';', at) == std::string::npos) break;
        }
        EXPECT_LE(count, 10) << sgr.substr(1);
      }
      int foregrounds = 0;
      int backgrounds = 0;
      for (size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i];
        EXPECT_NE(p, 39);
        EXPECT_NE(p, 49);
        if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) ++foregrounds;
        if (p >= 40 && p <= 47) ++backgrounds;
        if (p == 38 || p == 48) {
          ++(p == 38 ? foregrounds : backgrounds);
          i += parameters.at(i + 1) == 5 ? 2 : 4;  // 5;n or 2;r;g;b
        }
      }
      EXPECT_EQ(foregrounds, 1) << sgr.substr(1);
      EXPECT_EQ(backgrounds, 1) << sgr.substr(1);
    }
  }
}

// Pictures, unlike text attributes, have bright backgrounds: 100-107 where the terminal has 16
// colours, the dark base colour where it has 8.
TEST(AppendColorsTest, BrightBackgroundsAtEachColourDepth) {
  struct Case {
    int foreground, background;
    ColorDepth depth;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, 9, ColorDepth::kAnsi16, "\x1b[0;30;104m"},  // PC 9 light blue is bright ANSI 4
      {14, 14, ColorDepth::kAnsi16, "\x1b[0;93;103m"},
      {8, 8, ColorDepth::kAnsi16, "\x1b[0;90;100m"},
      {0, 12, ColorDepth::kAnsi8, "\x1b[0;30;41m"},
      {15, 9, ColorDepth::kAnsi8, "\x1b[0;1;37;44m"},
      {0, 13, ColorDepth::kTrueColor, "\x1b[0;38;2;0;0;0m\x1b[48;2;255;85;255m"},
  };
  for (const Case& c : cases) {
    std::string sgr;
    AppendColors(sgr, c.foreground, c.background, c.depth);
    EXPECT_EQ(sgr, c.expected) << c.foreground << " on " << c.background << ", depth "
                               << static_cast<int>(c.depth);
  }
}

// The margins around the screen in a bigger terminal: every cell outside it, and only those.
TEST(AppendBlackAroundTest, BlanksOnBlackOutsideTheBlockOnly) {
  const std::string black = "\x1b[0;30;40m";
  const struct {
    const char* what;
    CellBlock inside;
    std::string expected;
  } cases[] = {
      {"a block in the middle",
       {1, 1, 1, 2},
       black + "\x1b[1;1H    \x1b[2;1H \x1b[2;4H \x1b[3;1H    "},
      {"a block at the top-left", {0, 0, 2, 3}, black + "\x1b[1;4H \x1b[2;4H \x1b[3;1H    "},
      {"a block that fills the terminal", {0, 0, 3, 4}, ""},
      {"no block: the whole terminal", {}, black + "\x1b[1;1H    \x1b[2;1H    \x1b[3;1H    "},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendBlackAround(out, 4, 3, c.inside, ColorDepth::kAnsi16);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// A bigger terminal's black margins: one erase where the terminal erases in the colour set (its
// size then costs nothing), the cells written out as blanks where it may erase in its own colours.
TEST(AppendBlackScreenTest, OneEraseInBlackOnlyWhereTheTerminalErasesInTheColourSet) {
  const std::string black = "\x1b[0;30;40m";
  const CellBlock inside{1, 1, 1, 2};
  std::string erased;
  AppendBlackScreen(erased, 300, 90, inside, {ColorDepth::kAnsi16, true, true, true});
  EXPECT_EQ(erased, black + "\x1b[H\x1b[2J");

  std::string written;
  AppendBlackScreen(written, 4, 3, inside, {ColorDepth::kAnsi16, true, true, false});
  std::string around;
  AppendBlackAround(around, 4, 3, inside, ColorDepth::kAnsi16);
  EXPECT_EQ(written, "\x1b[0m\x1b[H\x1b[2J" + around);
}

// Every PC colour to the 256-colour entry a person would pick by eye: the cube's for the pure
// colours, the grey ramp's where it comes closer, and brown kept brown (175, 95, 0).
TEST(PcColorTo256Test, NearestCubeOrGreyEntryForEachPcColour) {
  struct Case {
    int pcColor;
    int entry;
  };
  const Case cases[] =
      {
          {0, 16},   {1, 19},   {2, 34},   {3, 37},   {4, 124}, {5, 127},
          {6, 130},  {7, 248},  {8, 240},  {9, 63},   {10, 83}, {11, 87},
          {12, 203}, {13, 207}, {14, 227}, {15, 231}, {16, 16},  // taken modulo 16
      };
  for (const Case& c : cases) {
    EXPECT_EQ(PcColorTo256(c.pcColor), c.entry) << "PC colour " << c.pcColor;
  }
}

}  // namespace
}  // namespace host
