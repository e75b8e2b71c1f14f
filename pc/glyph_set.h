#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// The pictures of the 256 codes of one font of the character generator, one bit a pixel, every
// glyph the same size (up to 16 pixels wide). On the PC these sit in the video ROM; here the host
// that can read a font file fills them in.
class GlyphSet {
 public:
  static constexpr int kCodes = 256;
  static constexpr int kMostWidth = 16;

  GlyphSet() = default;
  // Every glyph blank.
  GlyphSet(int width, int height)
      : width_(width), height_(height), rows_(static_cast<size_t>(kCodes * height)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return rows_.empty(); }

  // Pixel x of a row is bit (width - 1 - x): the row reads left to right as a binary number.
  uint16_t Row(uint8_t code, int y) const { return rows_[Index(code, y)]; }
  void SetRow(uint8_t code, int y, uint16_t bits) { rows_[Index(code, y)] = bits; }
  bool Lit(uint8_t code, int x, int y) const { return (Row(code, y) >> (width_ - 1 - x) & 1) != 0; }
  void Light(uint8_t code, int x, int y) {
    rows_[Index(code, y)] |= static_cast<uint16_t>(1u << (width_ - 1 - x));
  }

 private:
  size_t Index(uint8_t code, int y) const { return static_cast<size_t>(code * height_ + y); }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint16_t> rows_;
};

}  // namespace pc
