// Readers of the pictures the terminal host sends, for tests: its PNGs (4-bit indexed, no
// filters), its sixels, and kitty's image as a stream of its commands leaves it.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_palette.h"

namespace {

// Turns the bytes sent to a terminal back into colour numbers that a test can compare pixel by
// pixel. SixelScreen parses and paints a sixel image within its constructor. For kitty,
// KittyCommands splits the stream and joins chunked payloads through DecodeBase64, and
// KittyScreen::Apply replays the commands, handing image data to DecodePng. KittyScreen keeps its
// picture between calls, so output must be applied in the order it was sent. Format checks are
// non-fatal EXPECTs, so reading continues after a mismatch.
inline uint32_t BigEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

struct DecodedPng {
  int width = 0, height = 0, bitDepth = 0, colorType = 0;
  std::vector<host::Rgb> palette;
  std::vector<uint8_t> pixels;  // colour indices
};

// Enough of a PNG reader for our pictures: 4-bit indexed, no filters, CRCs checked.
inline DecodedPng DecodePng(std::string_view png) {
  DecodedPng decoded;
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  std::string compressed;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC; the first one follows
  // the 8-byte signature.
  for (size_t at = 8; at < png.size();) {
    const uint32_t length = BigEndian(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    const auto* checked = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    // The CRC covers the type and the data but not the length field, hence the start at `at + 4`
    // and the size `length + 4`.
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
      // Several IDAT chunks form one zlib stream, so they are joined before inflating.
      compressed += data;
    }
    at += 12 + length;
  }
  // One filter byte, then two pixels to a byte, rounded up: a width of 5 takes 1 + 3 = 4 bytes.
  const size_t lineBytes = 1 + (static_cast<size_t>(decoded.width) + 1) / 2;
  std::vector<uint8_t> raw(lineBytes * decoded.height);
  uLongf rawSize = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                       compressed.size()),
            Z_OK);
  for (int y = 0; y < decoded.height; ++y) {
    EXPECT_EQ(raw[y * lineBytes], 0) << "filter of line " << y;
    for (int x = 0; x < decoded.width; ++x) {
      const uint8_t packed = raw[y * lineBytes + 1 + x / 2];
      // The left pixel of a pair is in the high four bits: 0x1F gives 1, then 15.
      decoded.pixels.push_back(x % 2 == 0 ? packed >> 4 : packed & 0x0F);
    }
  }
  return decoded;
}

// A sixel reader: colour registers in percentages, '#', '$', '-', '!' repeats and sixel bytes.
struct SixelScreen {
  int width = 0, height = 0;
  // Red, green and blue, each indexed by register number.
  std::vector<int> registers[3];
  std::vector<int> pixels;  // register numbers, -1 never painted
  bool transparentBackground = false;

  explicit SixelScreen(std::string_view out) {
    const size_t start = out.find("\x1bP");
    const size_t q = out.find('q', start);
    // The parameters stand between ESC P and 'q'; a second parameter of 1 leaves unpainted pixels
    // as they were.
    transparentBackground = out.substr(start + 2, q - start - 2).starts_with("0;1");
    const size_t end = out.find("\x1b\\", q);
    std::string_view data = out.substr(q + 1, end - q - 1);
    size_t at = 0;
    // Stops on the first non-digit and gives 0 if there was no digit; callers step over the
    // separators themselves.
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
        // The first two numbers are the pixel aspect and are dropped; width and height follow. The
        // comma operator keeps the reads in order.
        number(), ++at, number(), ++at;
        width = number(), ++at;
        height = number();
        pixels.assign(static_cast<size_t>(width) * height, -1);
      } else if (c == '#') {
        // "#5" just selects register 5, while "#5;2;100;0;0" also defines it as full red.
        color = number();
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
        x = 0;
      } else if (c == '-') {
        x = 0;
        // A band is six pixel rows high, one for each bit of a sixel.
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
            // The character minus '?' gives six bits, the lowest being the top row: '@' paints
            // only the top pixel, '~' all six. A clear bit leaves the pixel alone, so after '$'
            // another colour can be laid over the same band.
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
  // Its initializer runs before the constructor's body, although it is declared below it, so a
  // value set while painting survives.
  bool paintedOutside = false;
  int At(int x, int y) const { return pixels[y * width + x]; }
};

inline std::string DecodeBase64(std::string_view text) {
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (char digit : text) {
    const std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t value = digits.find(digit);
    if (value == std::string_view::npos) continue;  // padding
    // Old bits shift out at the top harmlessly; only the lowest `bits` are still waiting. "TW"
    // gives 19 << 6 | 22 = 1238, and 1238 >> 4 = 77 is 'M'.
    group = group << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>(group >> bits & 0xFF));
    }
  }
  return bytes;
}

// One command of kitty's graphics protocol: its keys, and its payload (chunks joined, decoded).
struct KittyCommand {
  std::string keys;
  std::string data;
  std::string Value(std::string_view name) const {
    // Commas at both ends let the first and last keys match like the others, and only by their
    // whole name. In "a=T,i=7", "i" gives "7"; an absent key gives "".
    const std::string padded = "," + keys + ",";
    const size_t at = padded.find("," + std::string(name) + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return padded.substr(start, padded.find(',', start) - start);
  }
  int Number(std::string_view name) const {
    const std::string value = Value(name);
    return value.empty() ? 0 : std::stoi(value);
  }
};

// The commands in `out`, each image's chunks (m=1 ... m=0) as one.
inline std::vector<KittyCommand> KittyCommands(std::string_view out) {
  std::vector<KittyCommand> commands;
  bool chunked = false;
  std::string base64;
  for (size_t at = out.find("\x1b_G"); at != std::string_view::npos;
       at = out.find("\x1b_G", at + 1)) {
    const size_t end = out.find("\x1b\\", at);
    if (end == std::string_view::npos) break;
    const std::string_view body = out.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    std::string keys(body.substr(0, semicolon));
    // Only an image's first chunk opens a command, and its keys are the ones kept; later chunks
    // just add payload.
    if (!chunked) {
      commands.push_back({keys, ""});
      base64.clear();
    }
    if (semicolon != std::string_view::npos) base64 += body.substr(semicolon + 1);
    const std::string more = KittyCommand{keys, ""}.Value("m");
    chunked = more == "1";
    if (!chunked) commands.back().data = DecodeBase64(base64);
  }
  return commands;
}

// The image kitty holds after the commands it was sent: PC colour numbers, line by line, -1
// where nothing was ever put.
struct KittyScreen {
  int width = 0, height = 0;
  std::vector<int> pixels;
  // A command without an "i" key adds an empty string.
  std::vector<std::string> ids;  // of every command
  bool outOfBounds = false;

  void Apply(std::string_view out) {
    for (const KittyCommand& command : KittyCommands(out)) {
      ids.push_back(command.Value("i"));
      const std::string action = command.Value("a");
      // Replaces the whole picture and takes its size from the PNG.
      if (action == "T") {
        const DecodedPng png = DecodePng(command.data);
        width = png.width;
        height = png.height;
        pixels.assign(png.pixels.begin(), png.pixels.end());
      } else if (action == "f") {
        // Paints a rectangle over the existing picture; the stated size must agree with the PNG's.
        const DecodedPng png = DecodePng(command.data);
        const int left = command.Number("x"), top = command.Number("y");
        EXPECT_EQ(command.Number("s"), png.width);
        EXPECT_EQ(command.Number("v"), png.height);
        for (int y = 0; y < png.height; ++y) {
          for (int x = 0; x < png.width; ++x) Put(left + x, top + y, png.pixels[y * png.width + x]);
        }
      } else if (action == "c") {
        const int w = command.Number("w"), h = command.Number("h");
        const int fromY = command.Number("Y"), toY = command.Number("y");
        // kitty refuses a copy within one frame whose two rectangles overlap.
        EXPECT_TRUE(fromY + h <= toY || toY + h <= fromY) << command.keys;
        // With the rows disjoint, copying in place cannot read a pixel it has already overwritten.
        // Both rectangles start at column 0.
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) Put(x, toY + y, At(x, fromY + y));
        }
      } else if (action == "d") {
        pixels.clear();
        // With the size at zero, a later Put sets outOfBounds until a new picture arrives.
        width = height = 0;
      }
    }
  }
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

 private:
  void Put(int x, int y, int color) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      // Stays set across later commands, so a test can check it once at the end.
      outOfBounds = true;
      return;
    }
    pixels[static_cast<size_t>(y) * width + x] = color;
  }
};

}  // namespace
