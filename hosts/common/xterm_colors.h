#pragma once

#include <array>
#include <cstdint>

#include "pc/palette.h"

// xterm's 256 colours and the one rule for the nearest colour, shared by every host: the terminal
// host picks the entry it sends for a PC colour, a command's terminal in the window picks the PC
// colour it shows for what the command asked.
namespace host::xterm {

inline constexpr int kColors = 256;
inline constexpr int kAnsiColors = 16;
inline constexpr int kFirstCubeEntry = 16;
inline constexpr int kFirstGreyEntry = 232;

// 16-231: a cube of these six levels for red, green and blue (16 + 36 r + 6 g + b); 232-255: a
// ramp of greys from 8 in steps of 10. Every 256-colour terminal draws these alike.
inline constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
inline constexpr int kGreyStart = 8;
inline constexpr int kGreyStep = 10;

// 0-15 are the ANSI colours, which themes change; xterm's own defaults stand for them here.
inline constexpr std::array<pc::Rgb, kAnsiColors> kAnsiDefaults = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

inline constexpr std::array<pc::Rgb, kColors> kPalette = [] {
  std::array<pc::Rgb, kColors> table{};
  for (int entry = 0; entry < kColors; ++entry) {
    if (entry < kFirstCubeEntry) {
      table[entry] = kAnsiDefaults[entry];
    } else if (entry < kFirstGreyEntry) {
      const int cube = entry - kFirstCubeEntry;
      table[entry] = {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
    } else {
      const auto grey = static_cast<uint8_t>(kGreyStart + kGreyStep * (entry - kFirstGreyEntry));
      table[entry] = {grey, grey, grey};
    }
  }
  return table;
}();

// The PC numbers its colours blue = 1, green = 2, red = 4, ANSI red = 1, green = 2, blue = 4:
// bits 0 and 2 trade places, brightness (bit 3) stays. The same swap goes either way, so ESC[33m
// is the PC's brown, as under DOS's ANSI driver.
constexpr int AnsiToPcColor(int ansi) {
  return (ansi & 0b1010) | (ansi & 0b0001) << 2 | (ansi & 0b0100) >> 2;
}
constexpr int PcColorToAnsi(int pcColor) {
  return AnsiToPcColor(pcColor);
}

// How far apart two colours look: squared differences weighted for the eye's greater sense of
// green, so a mid grey is not taken for a colour.
constexpr int ColorDistance(pc::Rgb a, pc::Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return 3 * red * red + 4 * green * green + 2 * blue * blue;
}

// The PC colour 0-15 nearest to `rgb`; on a tie the lower number.
constexpr int NearestPcColor(pc::Rgb rgb) {
  int best = 0;
  for (int color = 1; color < static_cast<int>(pc::kPalette.size()); ++color) {
    if (ColorDistance(pc::kPalette[color], rgb) < ColorDistance(pc::kPalette[best], rgb)) {
      best = color;
    }
  }
  return best;
}

// The entry 16-255 nearest to `rgb`; on a tie the cube's, which comes first. The ANSI colours are
// left out, a theme having changed them.
constexpr int NearestFixedEntry(pc::Rgb rgb) {
  int best = kFirstCubeEntry;
  for (int entry = kFirstCubeEntry + 1; entry < kColors; ++entry) {
    if (ColorDistance(kPalette[entry], rgb) < ColorDistance(kPalette[best], rgb)) best = entry;
  }
  return best;
}

// The PC colour an entry stands for: 0-15 by number, the others the nearest.
constexpr int PcColorOfEntry(int entry) {
  if (entry < kAnsiColors) return AnsiToPcColor(entry);
  return NearestPcColor(kPalette[entry]);
}

}  // namespace host::xterm
