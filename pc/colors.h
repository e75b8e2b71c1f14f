#pragma once

#include <cstdint>

namespace pc {

// The PC's 16 colours by their numbers in a colour byte (their shades are pc::kPalette): 0-7
// for a foreground or a background, 8-15 their bright halves, for a foreground only.
inline constexpr int16_t kBlack = 0;
inline constexpr int16_t kBlue = 1;
inline constexpr int16_t kGreen = 2;
inline constexpr int16_t kCyan = 3;
inline constexpr int16_t kRed = 4;
inline constexpr int16_t kMagenta = 5;
inline constexpr int16_t kBrown = 6;
inline constexpr int16_t kLightGray = 7;
inline constexpr int16_t kDarkGray = 8;
inline constexpr int16_t kLightBlue = 9;
inline constexpr int16_t kLightGreen = 10;
inline constexpr int16_t kLightCyan = 11;
inline constexpr int16_t kLightRed = 12;
inline constexpr int16_t kLightMagenta = 13;
inline constexpr int16_t kYellow = 14;
inline constexpr int16_t kWhite = 15;

// Added to a foreground colour where the program sets one (16-31): the character blinks.
inline constexpr int16_t kBlinking = 16;

}  // namespace pc
