#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace shell {

// The column at which CenterText starts a text of `length` characters: 41 - length / 2 in single
// precision, a half going to the even neighbour.
int16_t CenteredColumn(size_t length);

// Prints `text` centred on `row`, followed by a new line, in the colours in effect.
void CenterText(console::Console& console, int16_t row, std::string_view text);

}  // namespace shell
