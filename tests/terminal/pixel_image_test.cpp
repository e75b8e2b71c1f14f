// The pixel protocols' pictures read back: kitty's and iTerm2's PNG inflated with zlib, sixels
// through a small sixel reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/inline_image.h"
#include "hosts/terminal/png_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/terminal_palette.h"
#include "tests/terminal/image_readers.h"

namespace {

// 8 x 6 pixels: a one-pixel frame in light red (12) round a blue (1) inside, one white (15) pixel.
struct SmallPicture {
  int width = 8;
  int height = 6;
  std::vector<uint8_t> pixels;
  SmallPicture() : pixels(48, 1) {
    for (int x = 0; x < 8; ++x) pixels[x] = pixels[40 + x] = 12;
    for (int y = 0; y < 6; ++y) pixels[y * 8] = pixels[y * 8 + 7] = 12;
    pixels[2 * 8 + 3] = 15;
  }
  host::PictureView View() const { return {pixels, width, height}; }
  uint8_t At(int x, int y) const { return pixels[y * width + x]; }
};

TEST(IndexedPng, HoldsThePictureScaledNearestNeighbourInThePcPalette) {
  const SmallPicture picture;
  for (auto [width, height] : {std::pair{8, 6}, {17, 13}, {5, 3}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const DecodedPng png = DecodePng(host::IndexedPng(picture.View(), width, height));
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colorType, 3);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int color = 0; color < 16; ++color) {
      const host::Rgb expected = host::PcColorRgb(color);
      EXPECT_EQ(png.palette[color].red, expected.red);
      EXPECT_EQ(png.palette[color].green, expected.green);
      EXPECT_EQ(png.palette[color].blue, expected.blue);
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(png.pixels[y * width + x], picture.At(x * 8 / width, y * 6 / height))
            << x << ", " << y;
      }
    }
  }
}

TEST(Base64, EncodesEveryTailLength) {
  for (auto [bytes, expected] : {std::pair<std::string_view, std::string_view>{"", ""},
                                 {"M", "TQ=="},
                                 {"Ma", "TWE="},
                                 {"Man", "TWFu"},
                                 {std::string_view("\xff\x00\x10", 3), "/wAQ"}}) {
    std::string out;
    host::AppendBase64(out, bytes);
    EXPECT_EQ(out, expected);
  }
}

// Every colour the part uses has its register, the PC's colour within one step of each channel;
// a part of fewer colours defines no more.
TEST(Sixels, ThePaletteIsThePcsWithinOneStepOfEachChannel) {
  std::vector<uint8_t> stripes(16 * 6);
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 6; ++y) stripes[y * 16 + x] = static_cast<uint8_t>(x);
  }
  std::string out;
  host::AppendSixels(out, {stripes, 16, 6}, 16, 6, {0, 0, 15, 5});
  const SixelScreen screen(out);
  std::string small;
  host::AppendSixels(small, SmallPicture().View(), 8, 6, {0, 0, 7, 5});
  // Black, blue, light red and white, each "#n;2;r;g;b", besides the start's two and the raster
  // attributes' three.
  EXPECT_EQ(std::count(small.begin(), small.end(), ';') - 5, 4 * 4) << small;
  for (int color = 0; color < 16; ++color) {
    const host::Rgb rgb = host::PcColorRgb(color);
    const int channels[3] = {rgb.red, rgb.green, rgb.blue};
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(std::abs(screen.registers[k][color] * 255 / 100.0 - channels[k]), 1.0)
          << "colour " << color << ", channel " << k;
    }
  }
}

TEST(Sixels, PaintEveryPixelOfThePartNearestNeighbourAndNothingOutsideIt) {
  const SmallPicture picture;
  struct Case {
    int width, height;
    host::PixelRectangle part;
  };
  for (const Case& c : {Case{8, 6, {0, 0, 7, 5}}, Case{24, 20, {0, 0, 23, 19}},
                        Case{24, 20, {0, 7, 23, 13}}, Case{13, 9, {3, 4, 9, 8}}}) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " x " << c.height << ", part from " << c.part.left << ", "
                 << c.part.top << " to " << c.part.right << ", " << c.part.bottom);
    std::string out;
    host::AppendSixels(out, picture.View(), c.width, c.height, c.part);
    const SixelScreen screen(out);
    EXPECT_TRUE(screen.transparentBackground);
    EXPECT_FALSE(screen.paintedOutside);
    ASSERT_EQ(screen.width, c.part.right - c.part.left + 1);
    ASSERT_EQ(screen.height, c.part.bottom - c.part.top + 1);
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        ASSERT_EQ(screen.At(x, y),
                  picture.At((c.part.left + x) * 8 / c.width, (c.part.top + y) * 6 / c.height))
            << x << ", " << y;
      }
    }
  }
}

// Shrunk, as for a terminal with small cells, a line one pixel thin still shows, unbroken and in
// its colour, where sampling the nearest pixel would lose it: 12 x 9 pixels to 7 x 5.
TEST(PixelImages, ShrunkALineOnePixelThinShowsUnbrokenInItsColour) {
  std::vector<uint8_t> pixels(12 * 9, 0);
  for (int x = 0; x <= 5; ++x) pixels[4 * 12 + x] = 10;  // line 4, which no scaled line samples
  for (int y = 0; y < 9; ++y) pixels[y * 12 + 9] = 13;   // column 9, which no scaled column does
  const host::PictureView picture{pixels, 12, 9};
  const std::vector<std::string> expected = {
      ".....d.", ".....d.", "aaaa.d.", ".....d.", ".....d.",
  };
  auto shown = [](int color) { return color == 0 ? '.' : "0123456789abcdef"[color]; };
  const DecodedPng png = DecodePng(host::IndexedPng(picture, 7, 5));
  std::string sixelOut;
  host::AppendSixels(sixelOut, picture, 7, 5, {0, 0, 6, 4});
  const SixelScreen sixels(sixelOut);
  for (int y = 0; y < 5; ++y) {
    std::string pngRow, sixelRow;
    for (int x = 0; x < 7; ++x) {
      pngRow += shown(png.pixels[y * 7 + x]);
      sixelRow += shown(sixels.At(x, y));
    }
    EXPECT_EQ(pngRow, expected[y]) << "PNG line " << y;
    EXPECT_EQ(sixelRow, expected[y]) << "sixel line " << y;
  }
}

// One image, placed and then edited or copied within, under one id; its data goes at the end.
TEST(KittyImage, PlacesOnceThenEditsAndCopiesWithinTheSameImage) {
  host::KittyImage kitty;
  std::string place, edit, copy, leave;
  kitty.AppendPlace(place, std::string(5000, 'x'), 3, 0, std::nullopt);
  kitty.AppendEdit(edit, "png", 10, 20, 30, 40);
  kitty.AppendCopy(copy, 16, 0, 640, 16);
  kitty.AppendLeave(leave);
  EXPECT_TRUE(place.starts_with("\x1b_Ga=T,f=100,i=3615,q=2,C=1,X=3,m=1;")) << place.substr(0, 40);
  EXPECT_NE(place.find("\x1b_Gm=0;"), std::string::npos);  // 5000 bytes take two chunks
  EXPECT_TRUE(edit.starts_with("\x1b_Ga=f,r=1,f=100,i=3615,X=1,q=2,x=10,y=20,s=30,v=40,m=0;"))
      << edit;
  EXPECT_EQ(copy, "\x1b_Ga=c,r=1,c=1,i=3615,X=0,Y=16,x=0,y=0,w=640,h=16,C=1,q=2\x1b\\");
  EXPECT_EQ(leave, "\x1b_Ga=d,d=I,i=3615,q=2\x1b\\");
  std::string scaled;
  kitty.AppendPlace(scaled, "png", 0, 0, host::KittyImage::Cells{80, 30});
  EXPECT_NE(scaled.find(",c=80,r=30,"), std::string::npos) << scaled;
}

}  // namespace
