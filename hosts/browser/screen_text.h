#pragma once

#include <span>
#include <string>

#include "pc/text_cell.h"

namespace host {

// The characters of a text screen `columns` wide as a screen reader reads them: UTF-8, one line a
// row, each without the blanks at its end, with frames, shadows and blocks (box drawing and
// block elements) as blanks.
std::string ScreenText(std::span<const pc::TextCell> cells, int columns);

}  // namespace host
