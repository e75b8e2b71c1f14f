#pragma once

#include "console/console.h"

namespace shell {

// The quit dialog. Returns on a blank screen when the reader declines; when the reader confirms,
// puts the reader away ("browse.com" becomes "reader.vol"), shows the farewell banner and ends
// the program.
void ConfirmQuit(console::Console& console);

// The confirmed quit's end: the reader put away, the farewell banner, the program ended. A host
// that ends a session itself (a guest's time is up) says farewell the same way.
[[noreturn]] void Farewell(console::Console& console);

}  // namespace shell
