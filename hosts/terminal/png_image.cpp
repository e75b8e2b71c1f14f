/*
 * Turns a rectangle of the scaled picture into an in-memory PNG, and any bytes into base64 text.
 * The PNG path builds a palette of red, green and blue triples, packs and deflates the pixel
 * lines, and passes both to PngFile. No state outlives a call.
 */
#include "hosts/terminal/png_image.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "hosts/common/png_file.h"
#include "hosts/terminal/terminal_palette.h"

namespace host {

namespace {

constexpr int kPcColors = 16;
constexpr uint8_t kBitDepth = 4;
constexpr uint8_t kNoFilter = 0;

// The pixels as PNG lines (a filter byte, then two pixels a byte), deflated line by line: lines
// repeated by the scaling cost next to nothing once deflate has seen them.
std::string DeflatedLines(PictureView picture, int width, int height, PixelRectangle part) {
  z_stream stream{};
  // The fastest level: a 16-colour picture compresses well at any level, and frames are many.
  if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit failed");
  ScaledPicture scaled(picture, width, height);
  const int partWidth = part.width();
  std::vector<uint8_t> colors(static_cast<size_t>(partWidth));
  // One filter byte plus the pixel bytes rounded up: a part 5 pixels wide takes 1 + 3 = 4 bytes,
  // the last low nibble staying 0.
  std::vector<uint8_t> line(1 + (static_cast<size_t>(partWidth) + 1) / 2);
  std::string out;
  std::array<Bytef, 16384> buffer;
  for (int y = part.top; y <= part.bottom; ++y) {
    // A line from the same source line as the one before is still packed in `line`, so only the
    // deflate step runs again.
    if (y == part.top || !scaled.SameSource(y - 1)) {
      scaled.Line(y, part.left, part.right, colors);
      // The packing below ORs nibbles in, so the previous line's bits must go first; this also
      // sets the filter byte.
      std::fill(line.begin(), line.end(), kNoFilter);
      for (int x = 0; x < partWidth; ++x) {
        // The left pixel takes the high nibble: colours 1 and 14 give 0x1E.
        line[1 + x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? colors[x] << 4 : colors[x]);
      }
    }
    stream.next_in = line.data();
    stream.avail_in = static_cast<uInt>(line.size());
    // Only the last line finishes the stream; until then zlib may hold output back.
    const int flush = y == part.bottom ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled buffer may mean more output is waiting, so deflate runs again until it
    // leaves room.
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string IndexedPng(PictureView picture, int width, int height) {
  // The edges are inclusive, hence the - 1.
  return IndexedPng(picture, width, height, {0, 0, width - 1, height - 1});
}

std::string IndexedPng(PictureView picture, int width, int height, PixelRectangle part) {
  std::string palette;
  // Entry order matters: a pixel's value is its index here.
  for (int color = 0; color < kPcColors; ++color) {
    const Rgb rgb = PcColorRgb(color);
    palette +=
        {static_cast<char>(rgb.red), static_cast<char>(rgb.green), static_cast<char>(rgb.blue)};
  }
  return PngFile({.width = part.width(),
                  .height = part.height(),
                  .bitDepth = kBitDepth,
                  .colorType = kPngIndexedColor},
                 palette, DeflatedLines(picture, width, height, part));
}

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    // Without the unsigned casts, a byte from 0x80 up could sign-extend over its neighbours' bits.
    const uint32_t group = static_cast<uint8_t>(bytes[at]) << 16 |
                           static_cast<uint8_t>(bytes[at + 1]) << 8 |
                           static_cast<uint8_t>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kDigits[group >> shift & 0x3F]);
  }
  const size_t left = bytes.size() - at;
  if (left == 0) return;
  // One or two bytes are left, zero bits filling the group: "M" ends as "TQ==", "Ma" as "TWE=".
  uint32_t group = static_cast<uint8_t>(bytes[at]) << 16;
  if (left == 2) group |= static_cast<uint8_t>(bytes[at + 1]) << 8;
  out.push_back(kDigits[group >> 18 & 0x3F]);
  out.push_back(kDigits[group >> 12 & 0x3F]);
  out.push_back(left == 2 ? kDigits[group >> 6 & 0x3F] : '=');
  out.push_back('=');
}

}  // namespace host
