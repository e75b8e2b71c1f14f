#include "hosts/desktop/pc_fonts.h"

#include <gtest/gtest.h>

#include <string>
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

class PcFonts : public testing::Test {
 protected:
  static void SetUpTestSuite() { fonts_ = new pc::CharacterGenerator(host::LoadPcFonts()); }
  static void TearDownTestSuite() { delete fonts_; }
  static const pc::CharacterGenerator& fonts() { return *fonts_; }

 private:
  static inline pc::CharacterGenerator* fonts_ = nullptr;
};

TEST_F(PcFonts, EachFontHasItsRomsCellSize) {
  EXPECT_EQ(fonts().text.width(), 9);
  EXPECT_EQ(fonts().text.height(), 16);
  EXPECT_EQ(fonts().ega8x14.width(), 8);
  EXPECT_EQ(fonts().ega8x14.height(), 14);
  EXPECT_EQ(fonts().vga8x16.width(), 8);
  EXPECT_EQ(fonts().vga8x16.height(), 16);
}

TEST_F(PcFonts, TheLetterAIsTheRomsPicture) {
  const std::vector<std::string> vgaA = {
      ".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..",
      "##...##..", "#######..", "##...##..", "##...##..", "##...##..", "##...##..",
      ".........", ".........", ".........", ".........",
  };
  EXPECT_EQ(Picture(fonts().text, 'A'), vgaA);
  std::vector<std::string> vga8A;
  for (const std::string& row : vgaA) vga8A.push_back(row.substr(0, 8));
  EXPECT_EQ(Picture(fonts().vga8x16, 'A'), vga8A);
  // The EGA's is the same letter two lines shorter.
  const std::vector<std::string> egaA = {
      "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.",
      "#######.", "##...##.", "##...##.", "##...##.", "........", "........", "........",
  };
  EXPECT_EQ(Picture(fonts().ega8x14, 'A'), egaA);
}

TEST_F(PcFonts, TheTextFontsNinthColumnRepeatsTheEighthOnlyForTheLineDrawingCodes) {
  const pc::GlyphSet& text = fonts().text;
  for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
    SCOPED_TRACE(code);
    const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
    for (int y = 0; y < text.height(); ++y) {
      const bool expected = lineDrawing && text.Lit(static_cast<uint8_t>(code), 7, y);
      ASSERT_EQ(text.Lit(static_cast<uint8_t>(code), 8, y), expected) << "line " << y;
    }
  }
  // So a horizontal line joins its neighbour without a gap.
  EXPECT_EQ(Picture(text, 0xC4)[7], "#########");
}

TEST_F(PcFonts, EveryCodeButTheBlanksLightsAPixelInEachFont) {
  for (const pc::GlyphSet* glyphs : {&fonts().text, &fonts().ega8x14, &fonts().vga8x16}) {
    for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
      SCOPED_TRACE(code);
      bool lit = false;
      for (int y = 0; y < glyphs->height(); ++y)
        lit |= glyphs->Row(static_cast<uint8_t>(code), y) != 0;
      const bool blank = code == 0 || code == ' ' || code == 0xFF;
      EXPECT_EQ(lit, !blank);
    }
  }
}

TEST(PcFontErrors, AMissingFontNamesThePackageToInstall) {
  const host::PcFont unknown{"Px No Such PC Font", "Px_No_Such.ttf", 9, 16};
  for (const auto& load : std::vector<std::function<void()>>{
           [&] { host::FindFontFile(unknown); },
           [&] { host::RasteriseFont("/nonexistent/Px_IBM_VGA9.ttf", host::kVga9x16); }}) {
    try {
      load();
      ADD_FAILURE() << "no error";
    } catch (const host::FontError& error) {
      EXPECT_NE(std::string(error.what()).find("fonts-pc"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
