#pragma once

#include <cstdint>
#include <string_view>

#include "pc/display_adapter.h"

namespace window {

// Stores `text` straight into the cell memory from (row, column) on, each character with the low
// 8 bits of `attribute`; a text that runs past the last column goes on at column 1 of the next
// row. The cursor and the console's colours stay; nothing scrolls.
void WriteDirect(pc::DisplayAdapter& display, std::string_view text, int16_t row, int16_t column,
                 int16_t attribute);

}  // namespace window
