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

}  // namespace

Rgb PcColorRgb(int pcColor) {
  return kPcPalette[pcColor & (kPcColors - 1)];
}

int PcColorToAnsi(int pcColor) {
  return kPcToAnsi[pcColor & (kPcColors - 1)];
}

}  // namespace host
