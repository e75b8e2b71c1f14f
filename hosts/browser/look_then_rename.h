#pragma once

#include <string>

#include "hosts/common/rename_outcome.h"

namespace host {

// Renames `from` to `to`, never replacing an existing file or directory, on a file system whose
// rename replaces and that has no hard links (the page's): it looks first, and the look stays
// true up to the rename because the page runs one thread and nothing else writes its files.
RenameOutcome LookThenRename(const std::string& from, const std::string& to);

}  // namespace host
