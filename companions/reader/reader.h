#pragma once

#include <string_view>

#include "console/console.h"

namespace reader {

// The reader: shows the article at `path` full screen in the colours of the reader's
// settings (browse.com in the current directory) and scrolls it with Up, Down, Page Up, Page
// Down, Home and End until Esc or q. A missing or unreadable settings file or article is reported
// in a box with a key wait. Returns when the reader leaves; no file is ever changed.
void RunReader(console::Console& console, std::string_view path);

}  // namespace reader
