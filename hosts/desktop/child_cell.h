#pragma once

#include <vterm.h>

#include <cstdint>

#include "pc/text_cell.h"

namespace host {

// The PC colour a terminal colour stands for: the 16 indexed colours as the PC's own (ANSI red is
// bit 0, the PC's bit 2, so ESC[33m is brown), the rest of the 256 and RGB the nearest; the
// defaults are light grey on black.
int PcColorOf(const VTermColor& color);

// The character the PC shows for a Unicode one: its code page 437 code, a near shape for a few
// common ones the code page lacks (rounded and heavy lines, typographic quotes and dashes), else
// '?'.
uint8_t PcCharacterOf(uint32_t codePoint);

// One cell of a child's screen as the PC shows it. Bold brightens the eight basic foregrounds, as
// the PC's ANSI driver did; reverse swaps the colours after that; a bright background shows as its
// dark half, since the attribute's bit 7 is the blink the cell's own blink sets.
pc::TextCell ToTextCell(const VTermScreenCell& cell);

}  // namespace host
