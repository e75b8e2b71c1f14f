#pragma once

#include "console/console.h"

namespace shell {

// The quit dialog. Returns on a blank screen when the reader declines; when the reader confirms,
// puts the reader away ("browse.com" becomes "reader.vol"), shows the farewell banner and ends
// the program.
void ConfirmQuit(console::Console& console);

}  // namespace shell
