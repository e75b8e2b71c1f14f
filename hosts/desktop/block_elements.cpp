#include "hosts/desktop/block_elements.h"

#include <array>

#include "pc/code_page_437.h"

namespace host {

namespace {

constexpr char32_t kFirst = 0x2580;
constexpr char32_t kLast = 0x259F;

// A block element as the part of its cell it fills, in eighths of the cell across and down
// (left, top, right, bottom), or as quadrants, or as a shade.
struct Shape {
  enum Kind { kBox, kQuadrants, kShade } kind;
  int left, top, right, bottom;  // kBox: eighths; kQuadrants: bits 8 (upper left), 4 (upper
                                 // right), 2 (lower left), 1 (lower right) in `left`; kShade: lit
                                 // pixels of 4 in `left`
};

constexpr Shape Box(int left, int top, int right, int bottom) {
  return {Shape::kBox, left, top, right, bottom};
}
constexpr Shape Quadrants(int bits) {
  return {Shape::kQuadrants, bits, 0, 0, 0};
}
constexpr Shape Shade(int lit) {
  return {Shape::kShade, lit, 0, 0, 0};
}

constexpr std::array<Shape, kLast - kFirst + 1> kShapes = {{
    Box(0, 0, 8, 4),    // ▀ upper half
    Box(0, 7, 8, 8),    // ▁ lower one eighth
    Box(0, 6, 8, 8),    // ▂
    Box(0, 5, 8, 8),    // ▃
    Box(0, 4, 8, 8),    // ▄ lower half
    Box(0, 3, 8, 8),    // ▅
    Box(0, 2, 8, 8),    // ▆
    Box(0, 1, 8, 8),    // ▇
    Box(0, 0, 8, 8),    // █ full
    Box(0, 0, 7, 8),    // ▉ left seven eighths
    Box(0, 0, 6, 8),    // ▊
    Box(0, 0, 5, 8),    // ▋
    Box(0, 0, 4, 8),    // ▌ left half
    Box(0, 0, 3, 8),    // ▍
    Box(0, 0, 2, 8),    // ▎
    Box(0, 0, 1, 8),    // ▏
    Box(4, 0, 8, 8),    // ▐ right half
    Shade(1),           // ░
    Shade(2),           // ▒
    Shade(3),           // ▓
    Box(0, 0, 8, 1),    // ▔ upper one eighth
    Box(7, 0, 8, 8),    // ▕ right one eighth
    Quadrants(0b0010),  // ▖ lower left
    Quadrants(0b0001),  // ▗ lower right
    Quadrants(0b1000),  // ▘ upper left
    Quadrants(0b1011),  // ▙
    Quadrants(0b1001),  // ▚
    Quadrants(0b1110),  // ▛
    Quadrants(0b1101),  // ▜
    Quadrants(0b0100),  // ▝ upper right
    Quadrants(0b0110),  // ▞
    Quadrants(0b0111),  // ▟
}};

// Whether pixel (x, y) of an 8-wide cell `height` lines high is lit.
bool Lit(const Shape& shape, int x, int y, int height) {
  const int eighthDown = y * 8 / height;
  switch (shape.kind) {
    case Shape::kBox:
      return x >= shape.left && x < shape.right && eighthDown >= shape.top &&
             eighthDown < shape.bottom;
    case Shape::kQuadrants: {
      // Split where the font's own halves are: the VGA's ▀ is 7 lines of 16, its ▄ the other 9.
      const bool right = x >= 4;
      const bool lower = y >= height * 7 / 16;
      const int bit = lower ? (right ? 0b0001 : 0b0010) : (right ? 0b0100 : 0b1000);
      return (shape.left & bit) != 0;
    }
    case Shape::kShade:
      // One, two or three of every four pixels, in the checked order of the VGA's own shades.
      switch (shape.left) {
        case 1:
          return x % 2 == 0 && y % 2 == 0;
        case 2:
          return (x + y) % 2 == 0;
        default:
          return !(x % 2 == 1 && y % 2 == 1);
      }
  }
  return false;
}

}  // namespace

bool IsDrawnBlockElement(char32_t point) {
  return point >= kFirst && point <= kLast && !pc::UnicodeToCp437(point);
}

uint16_t BlockElementRow(char32_t point, int y, int width, int height) {
  if (point < kFirst || point > kLast) return 0;
  const Shape& shape = kShapes[point - kFirst];
  uint16_t row = 0;
  for (int x = 0; x < width; ++x) {
    // The ninth column repeats the eighth.
    if (Lit(shape, x < 8 ? x : 7, y, height)) row |= static_cast<uint16_t>(1u << (width - 1 - x));
  }
  return row;
}

void DrawBlockElements(pc::IndexedFrame& frame, std::span<const pc::TextCell> cells,
                       std::span<const char32_t> shapes, int cellWidth, int cellHeight,
                       bool charactersShown) {
  const int columns = cellWidth > 0 ? frame.width / cellWidth : 0;
  for (size_t i = 0; i < shapes.size() && i < cells.size() && columns > 0; ++i) {
    if (shapes[i] == 0) continue;
    const pc::TextCell cell = cells[i];
    if (pc::attribute::Blinks(cell.attribute) && !charactersShown) continue;
    const auto foreground = static_cast<uint8_t>(pc::attribute::Foreground(cell.attribute));
    const int left = static_cast<int>(i) % columns * cellWidth;
    const int top = static_cast<int>(i) / columns * cellHeight;
    for (int y = 0; y < cellHeight && top + y < frame.height; ++y) {
      const uint16_t row = BlockElementRow(shapes[i], y, cellWidth, cellHeight);
      for (int x = 0; x < cellWidth; ++x) {
        if ((row >> (cellWidth - 1 - x) & 1) != 0) {
          frame.pixels[static_cast<size_t>((top + y) * frame.width + left + x)] = foreground;
        }
      }
    }
  }
}

}  // namespace host
