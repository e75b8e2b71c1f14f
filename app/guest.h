#pragma once

#include <string>

#include "hosts/terminal/host_loop.h"

namespace app {

// A guest's session: at most 20 minutes without a key, at most 4 hours in all.
inline constexpr host::SessionBounds kGuestBounds{.withoutKey = std::chrono::minutes(20),
                                                  .inAll = std::chrono::hours(4)};

// `qpl1 --guest ISSUE_DIR`: serves one reader on the controlling terminal, as an SSH forced
// command does, in a working copy of the reader's own made from `issue` (only read) and removed
// at every end. Nothing of the environment counts but TERM and the locale; no process is ever
// started: the commands are the built-in interpreter, whose names reach only the copy's files,
// and the reader runs in-process. Returns the exit status (1, said in one line, without a
// terminal or a copy).
int RunGuest(const char* name, const std::string& issue, host::SessionBounds bounds = kGuestBounds);

}  // namespace app
