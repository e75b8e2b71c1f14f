#pragma once

#include <cstdint>

#include "pc/colors.h"

namespace pc {

// The TextAttribute's bit layout: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
namespace attribute {
inline constexpr uint8_t kForegroundMask = 0x0F;
inline constexpr int kBackgroundShift = 4;
inline constexpr uint8_t kBackgroundMask = 0x07;
inline constexpr uint8_t kBlinkBit = 0x80;
// Colours 8-15 are the bright halves of 0-7; only a foreground can be one.
inline constexpr int kFirstBrightColor = 8;

constexpr int Foreground(uint8_t value) {
  return value & kForegroundMask;
}
constexpr int Background(uint8_t value) {
  return value >> kBackgroundShift & kBackgroundMask;
}
constexpr bool Blinks(uint8_t value) {
  return (value & kBlinkBit) != 0;
}
// Background 0-7 (only its low three bits count) x 16 + foreground 0-15, plus 128 for blinking.
constexpr uint8_t Make(int foreground, int background, bool blink = false) {
  return static_cast<uint8_t>((blink ? kBlinkBit : 0) |
                              (background & kBackgroundMask) << kBackgroundShift |
                              (foreground & kForegroundMask));
}
}  // namespace attribute

// One cell of the text screen: a code page 437 character and its TextAttribute
// (background 0-7 x 16 + foreground 0-15, plus 128 for blinking).
struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = attribute::Make(kLightGray, kBlack);
  friend constexpr bool operator==(TextCell, TextCell) = default;
};

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

}  // namespace pc
