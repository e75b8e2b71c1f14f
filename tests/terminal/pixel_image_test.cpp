// The pixel protocols' pictures read back: kitty's and iTerm2's PNG inflated with zlib, sixels
// through a small sixel reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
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

// A kitty command's keys, by name, as kitty reads them: their order is no part of their meaning.
using KittyKeys = std::map<std::string, std::string>;

KittyKeys KeysOf(std::string_view keys) {
  KittyKeys named;
  while (!keys.empty()) {
    const std::string_view pair = keys.substr(0, keys.find(','));
    const size_t equals = pair.find('=');
    named[std::string(pair.substr(0, equals))] =
        equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1));
    keys.remove_prefix(std::min(keys.size(), pair.size() + 1));
  }
  return named;
}

// Each chunk of kitty's commands in `out`, as sent: its keys and its base64 payload.
struct KittyChunk {
  KittyKeys keys;
  std::string payload;
};

std::vector<KittyChunk> KittyChunks(std::string_view out) {
  std::vector<KittyChunk> chunks;
  for (size_t at = out.find("\x1b_G"); at != std::string_view::npos;
       at = out.find("\x1b_G", at + 1)) {
    const size_t end = out.find("\x1b\\", at);
    if (end == std::string_view::npos) break;
    const std::string_view body = out.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    chunks.push_back(
        {KeysOf(body.substr(0, semicolon)),
         semicolon == std::string_view::npos ? "" : std::string(body.substr(semicolon + 1))});
  }
  return chunks;
}

// One image, placed and then edited or copied within, under one id; its data goes at the end.
TEST(KittyImage, PlacesOnceThenEditsAndCopiesWithinTheSameImage) {
  host::KittyImage kitty;
  std::string place, scaled, edit, copy, leave;
  kitty.AppendPlace(place, "png", 3, 5, std::nullopt);
  kitty.AppendPlace(scaled, "png", 0, 0, host::KittyImage::Cells{80, 30});
  kitty.AppendEdit(edit, "png", 10, 20, 30, 40);
  kitty.AppendCopy(copy, 16, 0, 640, 16);
  kitty.AppendLeave(leave);
  struct Case {
    const char* what;
    const std::string& out;
    KittyKeys keys;
  };
  const Case cases[] = {
      {"placed pixel for pixel, 3 and 5 pixels into its cell",
       place,
       {{"a", "T"},
        {"f", "100"},
        {"i", "3615"},
        {"q", "2"},
        {"C", "1"},
        {"X", "3"},
        {"Y", "5"},
        {"m", "0"}}},
      {"placed scaled to 80 x 30 cells, at its cell's corner",
       scaled,
       {{"a", "T"},
        {"f", "100"},
        {"i", "3615"},
        {"q", "2"},
        {"C", "1"},
        {"c", "80"},
        {"r", "30"},
        {"m", "0"}}},
      {"edited: the root frame's pixels replaced",
       edit,
       {{"a", "f"},
        {"r", "1"},
        {"f", "100"},
        {"i", "3615"},
        {"X", "1"},
        {"q", "2"},
        {"x", "10"},
        {"y", "20"},
        {"s", "30"},
        {"v", "40"},
        {"m", "0"}}},
      {"lines copied within the root frame",
       copy,
       {{"a", "c"},
        {"r", "1"},
        {"c", "1"},
        {"i", "3615"},
        {"X", "0"},
        {"Y", "16"},
        {"x", "0"},
        {"y", "0"},
        {"w", "640"},
        {"h", "16"},
        {"C", "1"},
        {"q", "2"}}},
      {"taken away with its data", leave, {{"a", "d"}, {"d", "I"}, {"i", "3615"}, {"q", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<KittyChunk> chunks = KittyChunks(c.out);
    ASSERT_EQ(chunks.size(), 1u) << c.out;
    EXPECT_EQ(chunks[0].keys, c.keys) << c.out;
  }
  EXPECT_EQ(DecodeBase64(KittyChunks(place)[0].payload), "png");
}

// The data goes in chunks of at most 4,096 base64 bytes: the keys on the first, m=1 on every one
// but the last, which is m=0, also where the data fills its last chunk exactly.
TEST(KittyImage, DataGoesInChunksAndTheLastIsMarkedWhateverItsLength) {
  // 3,072 bytes are 4,096 in base64.
  for (const size_t bytes : {0, 5, 3071, 3072, 3073, 6144, 9216 + 1}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes");
    std::string png(bytes, '\0');
    for (size_t at = 0; at < bytes; ++at) png[at] = static_cast<char>(at * 7 % 251);
    host::KittyImage kitty;
    std::string out;
    kitty.AppendPlace(out, png, 0, 0, std::nullopt);
    const std::vector<KittyChunk> chunks = KittyChunks(out);
    const size_t base64 = (bytes + 2) / 3 * 4;
    ASSERT_EQ(chunks.size(), std::max<size_t>(1, (base64 + 4095) / 4096));
    std::string data;
    for (size_t at = 0; at < chunks.size(); ++at) {
      const bool last = at + 1 == chunks.size();
      EXPECT_EQ(chunks[at].keys.at("m"), last ? "0" : "1") << "chunk " << at;
      if (at > 0) {
        EXPECT_EQ(chunks[at].keys.size(), 1u) << "chunk " << at << " repeats the keys";
      }
      EXPECT_LE(chunks[at].payload.size(), 4096u);
      data += chunks[at].payload;
    }
    EXPECT_EQ(chunks[0].keys.at("a"), "T");
    EXPECT_EQ(DecodeBase64(data), png);
  }
}

}  // namespace
