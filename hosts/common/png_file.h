#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// What a PNG's header says of its pixels.
struct PngLayout {
  int width = 0;
  int height = 0;
  uint8_t bitDepth = 8;
  uint8_t colorType = 2;  // 2 true colour, 3 indexed
};

inline constexpr uint8_t kPngTrueColor = 2;
inline constexpr uint8_t kPngIndexedColor = 3;

// The bytes of a PNG file: its signature, the header, the palette (red, green, blue an entry;
// left out when empty), the lines already deflated (each with its filter byte) and the end.
std::string PngFile(const PngLayout& layout, std::string_view palette,
                    std::string_view deflatedLines);

}  // namespace host
