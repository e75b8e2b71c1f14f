#pragma once

#include <string_view>

namespace host {

// How long the terminal may take none of what is written before the rest is given up on: one that
// nobody reads (a frozen remote login) fills up, and an end that waited for it would never come.
inline constexpr int kTerminalStallMilliseconds = 1000;

// Writes `bytes` to `fd`, which is non-blocking, waiting for room as long as the terminal keeps
// taking them; false when it took nothing for kTerminalStallMilliseconds, or failed. Only
// async-signal-safe calls, so the signal handlers use it too.
bool WriteUnlessStalled(int fd, std::string_view bytes);

}  // namespace host
