#pragma once

#include <string>

#include "hosts/common/rename_outcome.h"
#include "pc/dos_error.h"

namespace host {

// What DOS says of the host's failures, for every host's DOS services alike (the native ones and
// the page's): nothing here calls anything but the C++ library.

// A command whose interpreter (or, in the page, built-in program) could not be started, from the
// errno of the failure: "Out of memory" when the system lacks memory or processes.
pc::DosError CommandStartError(int error);

// A rename of `oldPath` to `newPath` that failed: a missing directory on either side is "Path not
// found", a missing file "File not found", an existing new name "File already exists".
pc::DosError RenameError(const RenameOutcome& outcome, const std::string& oldPath,
                         const std::string& newPath);

}  // namespace host
