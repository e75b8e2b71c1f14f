/*
 * Checks the glyph set that the desktop host rasterises from the PC font, against pictures and row
 * bytes written out here. Two helpers turn a glyph into something comparable: text rows that cover
 * the full cell width, and bytes that cover only the first eight columns. The fixture's tests
 * share one loaded font, while the fallback test also rasterises two sets of its own with altered
 * picture lists. The error test stands outside the fixture, since it needs no loaded font.
 */
#include "hosts/desktop/pc_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The glyph's rows as the ROM's pictures read: '#' for a lit pixel.
std::vector<std::string> Picture(const pc::GlyphSet& glyphs, uint8_t code) {
  std::vector<std::string> rows;
  for (int y = 0; y < glyphs.height(); ++y) {
    std::string row;
    for (int x = 0; x < glyphs.width(); ++x) row.push_back(glyphs.Lit(code, x, y) ? '#' : '.');
    rows.push_back(row);
  }
  return rows;
}

// Loads the font once for the whole suite, so the tests may only read it. `font()` dereferences
// the shared pointer and is valid only between the suite's set-up and tear-down.
class PcFonts : public testing::Test {
 protected:
  static void SetUpTestSuite() { font_ = new pc::GlyphSet(host::LoadTextFont()); }
  static void TearDownTestSuite() { delete font_; }
  static const pc::GlyphSet& font() { return *font_; }

 private:
  static inline pc::GlyphSet* font_ = nullptr;
};

TEST_F(PcFonts, TheLetterAIsTheRomsPictureInTheTextModesCell) {
  const std::vector<std::string> vgaA = {
      ".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..",
      "##...##..", "#######..", "##...##..", "##...##..", "##...##..", "##...##..",
      ".........", ".........", ".........", ".........",
  };
  EXPECT_EQ(font().width(), 9);
  EXPECT_EQ(font().height(), 16);
  EXPECT_EQ(Picture(font(), 'A'), vgaA);
}

// The rows of a glyph's first eight columns as bytes, the ROM's own way of writing them down.
std::vector<uint8_t> RomBytes(const pc::GlyphSet& glyphs, uint8_t code) {
  std::vector<uint8_t> bytes;
  // A row is nine bits with the leftmost column highest, so the shift drops the ninth column: the
  // A's bar `#######..` is 0x1FC and becomes 0xFE. The shift binds tighter than the mask.
  for (int y = 0; y < glyphs.height(); ++y) bytes.push_back(glyphs.Row(code, y) >> 1 & 0xFF);
  return bytes;
}

// The Greek letters as the VGA's ROM holds them; the font's standard points draw them anew.
TEST_F(PcFonts, TheGreekLettersAreTheRomsNotTheFontsNewDrawings) {
  const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> rom = {
      {0xE0,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0xDC, 0xD8, 0xD8, 0xD8, 0xDC, 0x76, 0x00, 0x00, 0x00,
        0x00}},
      {0xE2,
       {0x00, 0x00, 0xFE, 0xC6, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00, 0x00, 0x00,
        0x00}},
      {0xE3,
       {0x00, 0x00, 0x00, 0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00, 0x00, 0x00,
        0x00}},
      {0xE4,
       {0x00, 0x00, 0x00, 0xFE, 0xC6, 0x60, 0x30, 0x18, 0x30, 0x60, 0xC6, 0xFE, 0x00, 0x00, 0x00,
        0x00}},
      {0xE5,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0xD8, 0xD8, 0x70, 0x00, 0x00, 0x00,
        0x00}},
      {0xE7,
       {0x00, 0x00, 0x00, 0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x00,
        0x00}},
      {0xE8,
       {0x00, 0x00, 0x00, 0x7E, 0x18, 0x3C, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x7E, 0x00, 0x00, 0x00,
        0x00}},
      {0xE9,
       {0x00, 0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x6C, 0x38, 0x00, 0x00, 0x00,
        0x00}},
      {0xEA,
       {0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0x6C, 0x6C, 0x6C, 0x6C, 0xEE, 0x00, 0x00, 0x00,
        0x00}},
      {0xED,
       {0x00, 0x00, 0x00, 0x03, 0x06, 0x7E, 0xDB, 0xDB, 0xF3, 0x7E, 0x60, 0xC0, 0x00, 0x00, 0x00,
        0x00}},
      {0xEE,
       {0x00, 0x00, 0x1C, 0x30, 0x60, 0x60, 0x7C, 0x60, 0x60, 0x60, 0x30, 0x1C, 0x00, 0x00, 0x00,
        0x00}},
  };
  for (const auto& [code, bytes] : rom) {
    SCOPED_TRACE(code);
    EXPECT_EQ(RomBytes(font(), code), bytes);
  }
}

// A font file without one of the ROM's pictures draws that letter from its standard point, says
// so once, and keeps the others.
TEST_F(PcFonts, AMissingRomPictureFallsBackForThatLetterAlone) {
  std::vector<host::RomPicture> pictures(host::kRomPictures.begin(), host::kRomPictures.end());
  // Entries 0 and 3 are the pictures for codes 0xE0 and 0xE4, the two the loop below expects to
  // fall back.
  pictures[0].point = 0x10FFFD;  // a private use point no PC font fills
  pictures[3].point = 0x10FFFC;
  // Capturing has to begin before the rasterising, which is when the warning is written.
  testing::internal::CaptureStderr();
  const pc::GlyphSet drawn =
      host::RasteriseFont(host::FindFontFile(host::kVga9x16), host::kVga9x16, pictures);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("U+10FFFD, U+10FFFC"), std::string::npos) << said;
  // One newline for two missing pictures: the points are gathered into a single message, not
  // reported letter by letter.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // With an empty picture list every code is drawn from its standard point, which gives the
  // reference for the letters that fell back.
  const pc::GlyphSet standard =
      host::RasteriseFont(host::FindFontFile(host::kVga9x16), host::kVga9x16, {});
  // The counter is an int because a uint8_t would wrap from 0xFF to 0; it is narrowed only at the
  // calls.
  for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
    SCOPED_TRACE(code);
    const bool fellBack = code == 0xE0 || code == 0xE4;
    EXPECT_EQ(RomBytes(drawn, static_cast<uint8_t>(code)),
              RomBytes(fellBack ? standard : font(), static_cast<uint8_t>(code)));
  }
  // If both drawings of 0xE0 were the same, the loop above would pass whether or not the fallback
  // took place.
  EXPECT_NE(RomBytes(standard, 0xE0), RomBytes(font(), 0xE0)) << "the test shows nothing";
}

TEST_F(PcFonts, TheTextFontsNinthColumnRepeatsTheEighthOnlyForTheLineDrawingCodes) {
  const pc::GlyphSet& text = font();
  for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
    SCOPED_TRACE(code);
    const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
    for (int y = 0; y < text.height(); ++y) {
      // Columns count from 0, so 7 is the eighth and 8 the ninth. Outside 0xC0 to 0xDF the
      // expected value is false, so the ninth column must stay dark whatever the eighth holds.
      const bool expected = lineDrawing && text.Lit(static_cast<uint8_t>(code), 7, y);
      ASSERT_EQ(text.Lit(static_cast<uint8_t>(code), 8, y), expected) << "line " << y;
    }
  }
  // So a horizontal line joins its neighbour without a gap.
  EXPECT_EQ(Picture(text, 0xC4)[7], "#########");
}

TEST_F(PcFonts, EveryCodeButTheBlanksLightsAPixel) {
  for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
    SCOPED_TRACE(code);
    bool lit = false;
    for (int y = 0; y < font().height(); ++y) lit |= font().Row(static_cast<uint8_t>(code), y) != 0;
    const bool blank = code == 0 || code == ' ' || code == 0xFF;
    // Equality checks both ways: a blank code that lights a pixel fails just as a letter that
    // lights none.
    EXPECT_EQ(lit, !blank);
  }
}

TEST(PcFontErrors, AMissingFontNamesThePackageToInstall) {
  const host::PcFont unknown{"Px No Such PC Font", "Px_No_Such.ttf", 9, 16};
  // Two separate failures must give the same advice: looking up a font that is not installed, and
  // rasterising from a path that does not exist.
  for (const auto& load : std::vector<std::function<void()>>{
           [&] { host::FindFontFile(unknown); },
           [&] { host::RasteriseFont("/nonexistent/Px_IBM_VGA9.ttf", host::kVga9x16); }}) {
    try {
      load();
      // Reached only when the call returns without throwing. An exception of another type passes
      // the handler and fails the test through GoogleTest.
      ADD_FAILURE() << "no error";
    } catch (const host::FontError& error) {
      EXPECT_NE(std::string(error.what()).find("fonts-pc"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
