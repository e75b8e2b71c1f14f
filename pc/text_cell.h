#pragma once

#include <cstdint>

namespace pc {

// One cell of the text screen: a code page 437 character and its TextAttribute
// (background 0-7 x 16 + foreground 0-15, plus 128 for blinking).
struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend constexpr bool operator==(TextCell, TextCell) = default;
};

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

}  // namespace pc
