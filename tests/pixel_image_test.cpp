// The pixel protocols' pictures read back: kitty's and iTerm2's PNG inflated with zlib, sixels
// through a small sixel reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/inline_image.h"
#include "hosts/terminal/png_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/terminal_palette.h"

namespace {

// 8 x 6 pixels: a one-pixel frame in light red (12) round a blue (1) inside, one white (15) pixel.
struct SmallPicture {
  int width = 8;
  int height = 6;
  std::vector<uint8_t> pixels;
  SmallPicture() : pixels(48, 1) {
    // Index 40 is 5 * 8, the start of the bottom line.
    for (int x = 0; x < 8; ++x) pixels[x] = pixels[40 + x] = 12;
    for (int y = 0; y < 6; ++y) pixels[y * 8] = pixels[y * 8 + 7] = 12;
    // The white pixel at (3, 2) is off centre, so a mirrored or shifted picture does not compare
    // equal.
    pixels[2 * 8 + 3] = 15;
  }
  host::PictureView View() const { return {pixels, width, height}; }
  uint8_t At(int x, int y) const { return pixels[y * width + x]; }
};

uint32_t BigEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise sign-extend and
  // overwrite the higher bytes. Bytes 0, 0, 1, 2 give 258.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

struct DecodedPng {
  int width = 0, height = 0, bitDepth = 0, colorType = 0;
  std::vector<host::Rgb> palette;
  std::vector<uint8_t> pixels;  // colour indices
};

// Enough of a PNG reader for our pictures: 4-bit indexed, no filters, CRCs checked.
DecodedPng DecodePng(std::string_view png) {
  DecodedPng decoded;
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  std::string compressed;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the step is 12 +
  // length: a 13-byte IHDR at 8 puts the next chunk at 33.
  for (size_t at = 8; at < png.size();) {
    const uint32_t length = BigEndian(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the length + 4 bytes.
    const auto* checked = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    EXPECT_EQ(BigEndian(png, at + 8 + length), crc32(0, checked, length + 4)) << type;
    if (type == "IHDR") {
      decoded.width = static_cast<int>(BigEndian(data, 0));
      decoded.height = static_cast<int>(BigEndian(data, 4));
      decoded.bitDepth = data[8];
      decoded.colorType = data[9];
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < data.size(); i += 3) {
        decoded.palette.push_back({static_cast<uint8_t>(data[i]), static_cast<uint8_t>(data[i + 1]),
                                   static_cast<uint8_t>(data[i + 2])});
      }
    } else if (type == "IDAT") {
      // The IDAT chunks together carry one zlib stream, so they are joined before anything is
      // inflated.
      compressed += data;
    }
    at += 12 + length;
  }
  // Each line has a filter byte and then two pixels to a byte, rounded up: a width of 17 takes 1 +
  // 9 = 10 bytes.
  const size_t lineBytes = 1 + (static_cast<size_t>(decoded.width) + 1) / 2;
  std::vector<uint8_t> raw(lineBytes * decoded.height);
  // uncompress() reads this as the room available and writes back the size it produced; data that
  // does not fit makes it return an error instead of Z_OK.
  uLongf rawSize = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                       compressed.size()),
            Z_OK);
  for (int y = 0; y < decoded.height; ++y) {
    EXPECT_EQ(raw[y * lineBytes], 0) << "filter of line " << y;
    for (int x = 0; x < decoded.width; ++x) {
      const uint8_t packed = raw[y * lineBytes + 1 + x / 2];
      // The left pixel of a pair sits in the high four bits: 0xC1 is colour 12, then colour 1.
      decoded.pixels.push_back(x % 2 == 0 ? packed >> 4 : packed & 0x0F);
    }
  }
  return decoded;
}

TEST(IndexedPng, HoldsThePictureScaledNearestNeighbourInThePcPalette) {
  const SmallPicture picture;
  // The sizes are the picture's own, an enlarged one and a shrunk one. The odd widths leave the
  // last byte of each line half used.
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
  // One byte left over is padded with two '=' and two bytes with one. The last case has an
  // explicit length because its zero byte would otherwise end the string.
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

// A sixel reader: colour registers in percentages, '#', '$', '-', '!' repeats and sixel bytes.
struct SixelScreen {
  int width = 0, height = 0;
  std::vector<int> registers[3];
  std::vector<int> pixels;  // register numbers, -1 never painted
  bool transparentBackground = false;

  explicit SixelScreen(std::string_view out) {
    const size_t start = out.find("\x1bP");
    const size_t q = out.find('q', start);
    // A second parameter of 1 means that unset sixel bits leave the screen as it was instead of
    // painting the background.
    transparentBackground = out.substr(start + 2, q - start - 2).starts_with("0;1");
    const size_t end = out.find("\x1b\\", q);
    std::string_view data = out.substr(q + 1, end - q - 1);
    size_t at = 0;
    // Reads digits from `at` and stops on the first other character, giving 0 if there are none.
    // The separator stays unread, so callers step over it with ++at.
    auto number = [&] {
      int value = 0;
      while (at < data.size() && data[at] >= '0' && data[at] <= '9')
        value = value * 10 + data[at++] - '0';
      return value;
    };
    int color = 0, x = 0, band = 0;
    while (at < data.size()) {
      const char c = data[at++];
      if (c == '"') {
        number(), ++at, number(), ++at;
        // Assignment binds tighter than the comma, so width gets the number and ++at then skips
        // the ';'. The two values before it are read and dropped.
        width = number(), ++at;
        height = number();
        pixels.assign(static_cast<size_t>(width) * height, -1);
      } else if (c == '#') {
        color = number();
        // '#' with a number alone selects a register; followed by ';' it also defines that
        // register's colour.
        if (at < data.size() && data[at] == ';') {
          ++at;
          EXPECT_EQ(number(), 2);  // RGB
          for (auto& channel : registers) {
            ++at;
            channel.resize(16);
            channel[color] = number();
          }
        }
      } else if (c == '$') {
        // '$' goes back to the left edge of the same band so another colour can be laid over it,
        // while '-' moves on to the next six lines.
        x = 0;
      } else if (c == '-') {
        x = 0;
        band += 6;
      } else {
        int repeat = 1;
        char sixel = c;
        if (c == '!') {
          repeat = number();
          sixel = data[at++];
        }
        for (int k = 0; k < repeat; ++k, ++x) {
          for (int bit = 0; bit < 6; ++bit) {
            // A sixel character is '?' plus six bits, the lowest being the top line: 'A' is '?' +
            // 2 and paints just the band's second line.
            if (!((sixel - '?') >> bit & 1)) continue;
            const int y = band + bit;
            if (x >= width || y >= height) {
              paintedOutside = true;
            } else {
              pixels[y * width + x] = color;
            }
          }
        }
      }
    }
  }
  // Default initialisers run before the constructor's body, so a true set while reading is kept.
  bool paintedOutside = false;
  int At(int x, int y) const { return pixels[y * width + x]; }
};

TEST(Sixels, ThePaletteIsThePcsWithinOneStepOfEachChannel) {
  const SmallPicture picture;
  std::string out;
  host::AppendSixels(out, picture.View(), 8, 6, {0, 0, 7, 5});
  const SixelScreen screen(out);
  for (int color = 0; color < 16; ++color) {
    const host::Rgb rgb = host::PcColorRgb(color);
    const int channels[3] = {rgb.red, rgb.green, rgb.blue};
    for (int k = 0; k < 3; ++k) {
      // Registers hold whole percentages, which cannot express each 0-255 value exactly: a channel
      // of 170 sent as 67 reads back as 170.85.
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
        // The part's corner is added before scaling, so a part must match the same area of the
        // whole picture. A pixel left unpainted reads as -1 and fails.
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

// Each frame goes under the other id, placed before the one shown is deleted with its data.
TEST(KittyImages, TakeTwoIdsInTurnAndDeleteTheOldOnlyAfterTheNewIsPlaced) {
  host::KittyImages kitty;
  std::string first, second, third, leave;
  // 5000 bytes make 6668 base64 characters, more than the 4096 the protocol allows in a chunk, so
  // the first has m=1 and the last m=0.
  kitty.AppendFrame(first, std::string(5000, 'x'), 80, 30);
  kitty.AppendFrame(second, "png", 80, 30);
  kitty.AppendFrame(third, "png", 80, 30);
  kitty.AppendLeave(leave);
  EXPECT_TRUE(first.starts_with("\x1b_Ga=T,f=100,i=3615,q=2,C=1,c=80,r=30,m=1;"));
  EXPECT_EQ(first.find("a=d"), std::string::npos);
  EXPECT_NE(first.find("\x1b_Gm=0;"), std::string::npos);  // 5000 bytes take two chunks
  const size_t placed = second.find("a=T,f=100,i=3616,");
  const size_t deleted = second.find("\x1b_Ga=d,d=I,i=3615,q=2\x1b\\");
  ASSERT_NE(placed, std::string::npos);
  ASSERT_NE(deleted, std::string::npos);
  // Deleting first would leave a moment with no picture on the screen.
  EXPECT_LT(placed, deleted);
  EXPECT_NE(third.find("i=3615,"), std::string::npos);
  EXPECT_NE(third.find("d=I,i=3616"), std::string::npos);
  // Leaving deletes both ids, whichever of them is on show.
  EXPECT_NE(leave.find("d=I,i=3615"), std::string::npos);
  EXPECT_NE(leave.find("d=I,i=3616"), std::string::npos);
}

}  // namespace
