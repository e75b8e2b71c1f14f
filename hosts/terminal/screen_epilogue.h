#pragma once

#include <string>

#include "hosts/terminal/terminal_capabilities.h"
#include "pc/display_adapter.h"

namespace host {

// The rows above the cursor in their colours, each ended by a new line, as lines for the main
// screen: what a DOS program leaves standing above the prompt when it ends. Blanks on black at the
// end of a row are left out.
std::string ScreenAboveCursor(const pc::DisplayAdapter& display,
                              const TerminalCapabilities& capabilities);

}  // namespace host
