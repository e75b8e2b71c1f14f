#pragma once

#include "pc/palette.h"

namespace host {

using pc::Rgb;

// The colour the PC's display adapter shows for colour 0-15 (taken modulo 16).
Rgb PcColorRgb(int pcColor);

// The terminal's ANSI colour 0-15 (8-15 the bright ones) that stands for PC colour 0-15 (taken
// modulo 16).
int PcColorToAnsi(int pcColor);

// The entry of the 256-colour palette (16-255: the 6 x 6 x 6 cube and the grey ramp, which every
// such terminal draws alike) nearest to PC colour 0-15 (taken modulo 16). Entries 0-15 are left
// out: they are the terminal's ANSI colours, which themes change.
int PcColorTo256(int pcColor);

}  // namespace host
