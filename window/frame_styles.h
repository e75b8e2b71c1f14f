#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace window {

// The frameStyle numbers DrawWindow takes; any number outside 1-5 draws no frame.
namespace frame_style {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kSingleLine = 1;
inline constexpr int16_t kDoubleLine = 2;
inline constexpr int16_t kDoubleHorizontal = 3;  // single vertical
inline constexpr int16_t kDoubleVertical = 4;    // single horizontal
inline constexpr int16_t kSolidBlock = 5;
}  // namespace frame_style

// The characters of one frame style, as code page 437 codes.
struct FrameStyle {
  uint8_t topLeft, topRight, bottomLeft, bottomRight;
  uint8_t topEdge, leftEdge, bottomEdge, rightEdge;
  // The title's side pieces: the left one is this code and a blank, the right one a blank and it.
  uint8_t titleLeft, titleRight;
};

// In the order of their numbers, from frame_style::kSingleLine.
inline constexpr std::array<FrameStyle, 5> kFrameStyles = {{
    {218, 191, 192, 217, 196, 179, 196, 179, 180, 195},  // single line
    {201, 187, 200, 188, 205, 186, 205, 186, 181, 198},  // double line
    {213, 184, 212, 190, 205, 179, 205, 179, 181, 198},  // double horizontal, single vertical
    {214, 183, 211, 189, 196, 186, 196, 186, 180, 195},  // single horizontal, double vertical
    {219, 219, 219, 219, 223, 219, 220, 219, 221, 222},  // solid block
}};
static_assert(frame_style::kSolidBlock - frame_style::kSingleLine + 1 == kFrameStyles.size());

// The style with that number, or none for a window without a frame.
inline std::optional<FrameStyle> FindFrameStyle(int16_t frameStyle) {
  if (frameStyle < frame_style::kSingleLine || frameStyle > frame_style::kSolidBlock)
    return std::nullopt;
  return kFrameStyles[frameStyle - frame_style::kSingleLine];
}

}  // namespace window
