#include "hosts/terminal/terminal_palette.h"

#include <array>

namespace host {

namespace {

constexpr int kPcColors = 16;

// The PC's 16 colours; brown (6) is the adapter's dark yellow with its green halved.
constexpr std::array<Rgb, kPcColors> kPcPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// The PC numbers its colours blue = 1, green = 2, red = 4; ANSI red = 1, green = 2, blue = 4:
// bits 0 and 2 trade places, and brightness (bit 3) stays.
constexpr std::array<uint8_t, kPcColors> kPcToAnsi = {
    0, 4,  2,  6,  1, 5,  3,  7,   // black, blue, green, cyan, red, magenta, brown, light grey
    8, 12, 10, 14, 9, 13, 11, 15,  // their bright forms
};

// xterm's 256-colour palette beyond the ANSI colours: 16-231 a cube of these six levels for red,
// green and blue (16 + 36 r + 6 g + b), 232-255 a ramp of greys from 8 in steps of 10.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kFirstCubeEntry = 16;
constexpr int kFirstGreyEntry = 232;
constexpr int kLastEntry = 255;

constexpr Rgb Entry256(int entry) {
  if (entry >= kFirstGreyEntry) {
    const auto grey = static_cast<uint8_t>(8 + 10 * (entry - kFirstGreyEntry));
    return {grey, grey, grey};
  }
  const int cube = entry - kFirstCubeEntry;
  return {static_cast<uint8_t>(kCubeLevels[cube / 36]),
          static_cast<uint8_t>(kCubeLevels[cube / 6 % 6]),
          static_cast<uint8_t>(kCubeLevels[cube % 6])};
}

constexpr int SquaredDistance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// Worked out once, at compile time; on a tie the cube's entry wins, as it comes first.
constexpr std::array<uint8_t, kPcColors> kPcTo256 = [] {
  std::array<uint8_t, kPcColors> nearest{};
  for (int color = 0; color < kPcColors; ++color) {
    int best = kFirstCubeEntry;
    for (int entry = kFirstCubeEntry; entry <= kLastEntry; ++entry) {
      if (SquaredDistance(Entry256(entry), kPcPalette[color]) <
          SquaredDistance(Entry256(best), kPcPalette[color])) {
        best = entry;
      }
    }
    nearest[color] = static_cast<uint8_t>(best);
  }
  return nearest;
}();
// Brown must not drift towards the cube's olive or orange.
static_assert(kPcTo256[6] == 130);

}  // namespace

Rgb PcColorRgb(int pcColor) {
  return kPcPalette[pcColor & (kPcColors - 1)];
}

int PcColorToAnsi(int pcColor) {
  return kPcToAnsi[pcColor & (kPcColors - 1)];
}

int PcColorTo256(int pcColor) {
  return kPcTo256[pcColor & (kPcColors - 1)];
}

}  // namespace host
