#include "hosts/terminal/terminal_palette.h"

#include <array>
#include <cstdint>

namespace host {

namespace {

constexpr int kPcColors = 16;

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
      if (SquaredDistance(Entry256(entry), pc::kPalette[color]) <
          SquaredDistance(Entry256(best), pc::kPalette[color])) {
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
  return pc::kPalette[pcColor & (kPcColors - 1)];
}

int PcColorToAnsi(int pcColor) {
  return kPcToAnsi[pcColor & (kPcColors - 1)];
}

int PcColorTo256(int pcColor) {
  return kPcTo256[pcColor & (kPcColors - 1)];
}

}  // namespace host
