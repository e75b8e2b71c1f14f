#pragma once

#include <functional>
#include <string>

namespace host {

struct GuestCopy {
  std::string directory;  // the new copy; empty on failure
  std::string error;      // why it could not be made, for the person; empty when it was
};

// Makes a guest's working copy of the issue in `issue`, which is only read: a new directory of
// its own (mode 0700) under `runtimeDirectory` when that is a private directory of this user
// ($XDG_RUNTIME_DIR), else under /tmp, holding a copy of each of the issue's regular files (a
// link, a directory, a device or a hidden name is left behind) with its time. Nothing is left
// when it fails.
GuestCopy MakeGuestCopy(const std::string& issue, const std::string& runtimeDirectory);

// Removes the copy and everything in it; a link in it is removed, never followed.
void RemoveGuestCopy(const std::string& directory);

// Runs `serve` in a child process and, whichever way it ends (its return, exit or a crash, a
// hang-up, SIGTERM to either process), removes `copy` once it has ended: a signal handler cannot
// remove a tree, so this process stays as a small parent that only waits, passes on SIGTERM and
// SIGHUP, and removes. `longest` is how long the child may run before it is killed, a last stop
// behind the session's own bounds. Returns the child's exit status, or ends by its signal.
int ServeKeepingCopy(const std::string& copy, int longestSeconds,
                     const std::function<int()>& serve);

}  // namespace host
