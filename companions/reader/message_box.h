#pragma once

#include <string>
#include <vector>

#include "console/console.h"

namespace reader {

// Shows `lines` (code page 437 codes, wrapped to fit) in a box on the cleared screen with
// "Press any key" under them, and returns once a key is pressed.
void ShowMessage(console::Console& console, const std::vector<std::string>& lines);

}  // namespace reader
