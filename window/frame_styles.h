#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace window {

// The characters of one frame style, as code page 437 codes.
struct FrameStyle {
  uint8_t topLeft, topRight, bottomLeft, bottomRight;
  uint8_t topEdge, leftEdge, bottomEdge, rightEdge;
  // The title's side pieces: the left one is this code and a blank, the right one a blank and it.
  uint8_t titleLeft, titleRight;
};

inline constexpr std::array<FrameStyle, 5> kFrameStyles = {{
    {218, 191, 192, 217, 196, 179, 196, 179, 180, 195},  // 1: single line
    {201, 187, 200, 188, 205, 186, 205, 186, 181, 198},  // 2: double line
    {213, 184, 212, 190, 205, 179, 205, 179, 181, 198},  // 3: double horizontal, single vertical
    {214, 183, 211, 189, 196, 186, 196, 186, 180, 195},  // 4: single horizontal, double vertical
    {219, 219, 219, 219, 223, 219, 220, 219, 221, 222},  // 5: solid block
}};

// Styles 1-5; any other number means a window without a frame.
inline std::optional<FrameStyle> FindFrameStyle(int16_t frameStyle) {
  if (frameStyle < 1 || frameStyle > static_cast<int16_t>(kFrameStyles.size())) return std::nullopt;
  return kFrameStyles[frameStyle - 1];
}

}  // namespace window
