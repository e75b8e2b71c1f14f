#pragma once

#include "console/console.h"

namespace shell {

// Runs a graphics effect until a key is pressed or the mouse pointer leaves its cell, then
// returns on a blank text screen.
void ScreenSaver(console::Console& console);

}  // namespace shell
