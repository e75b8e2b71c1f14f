#pragma once

#include "console/console.h"

namespace shell {

// The main menu: entered once at start; the program ends only inside ConfirmQuit.
[[noreturn]] void RunMainMenu(console::Console& console);

}  // namespace shell
