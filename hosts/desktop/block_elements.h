#pragma once

#include <cstdint>
#include <span>

#include "pc/display_renderer.h"
#include "pc/text_cell.h"

namespace host {

// The block elements (U+2580-U+259F) that code page 437 lacks, such as the quadrants a terminal
// program draws pictures with: the PC's font has only nine of the 32, so the window draws the
// rest itself, in the same cell the font's halves and full block fill.
bool IsDrawnBlockElement(char32_t point);

// Row y of block element `point` in a cell `width` (8 or 9) by `height` pixels, pixel x as bit
// (width - 1 - x); a ninth column repeats the eighth, as the VGA does for its own block codes.
uint16_t BlockElementRow(char32_t point, int y, int width, int height);

// Draws the shapes of a text screen's cells (a block element, or 0 where the cell's character is
// the font's) in their foreground colours over `frame`, the screen as the renderer drew it with
// those cells blank; a blinking one only while `charactersShown`.
void DrawBlockElements(pc::IndexedFrame& frame, std::span<const pc::TextCell> cells,
                       std::span<const char32_t> shapes, int cellWidth, int cellHeight,
                       bool charactersShown);

}  // namespace host
