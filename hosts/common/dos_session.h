#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "hosts/common/teletype.h"

namespace host {

// What the session does after a line.
enum class SessionStep { kGoOn, kExit };

// The page's interactive session: a DOS prompt with the display adapter's blinking cursor,
// lines read from the console's keys and handed to `runLine` until it says kExit. The cursor is
// hidden again however the session ends.
void RunDosSession(console::Console& console, std::string_view version,
                   const std::function<SessionStep(std::string_view line)>& runLine);

// One line typed at the prompt, echoed as it is typed: Backspace takes back the last character,
// Esc the whole line, Enter ends it (its new line written); characters past the longest command
// line are refused. Ctrl+C drops the line: it shows "^C" and gives nothing.
std::optional<std::string> ReadPromptLine(console::Console& console);

}  // namespace host
