#include "hosts/terminal/terminal_palette.h"

#include <array>
#include <cstdint>

#include "hosts/common/xterm_colors.h"

namespace host {

namespace {

constexpr int kPcColors = 16;

// Worked out once, at compile time.
constexpr std::array<uint8_t, kPcColors> kPcTo256 = [] {
  std::array<uint8_t, kPcColors> nearest{};
  for (int color = 0; color < kPcColors; ++color) {
    nearest[color] = static_cast<uint8_t>(xterm::NearestFixedEntry(pc::kPalette[color]));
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
  return xterm::PcColorToAnsi(pcColor & (kPcColors - 1));
}

int PcColorTo256(int pcColor) {
  return kPcTo256[pcColor & (kPcColors - 1)];
}

}  // namespace host
