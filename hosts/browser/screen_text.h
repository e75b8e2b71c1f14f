#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pc/text_cell.h"

namespace host {

// A run of cells on one row: [first, end) of `row`, counted from 0.
struct TextRun {
  int row = 0;
  int first = 0;
  int end = 0;
};

// What a reader would hear as noise: frames, shadows and bars of box-drawing characters and
// blocks, read out one by one by name. On the PC's screen 0 and 255 are blanks as the space is.
bool IsBlankOnScreen(uint8_t code);

// The characters of a text screen `columns` wide as a screen reader reads them: UTF-8, one line a
// row, each without the blanks at its end, with frames, shadows and blocks (box drawing and
// block elements) as blanks. The `marked` run (the screen's highlight) is said to be selected.
std::string ScreenText(std::span<const pc::TextCell> cells, int columns,
                       std::optional<TextRun> marked = std::nullopt);

}  // namespace host
