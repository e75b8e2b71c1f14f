#pragma once

#include <string>

#include "hosts/common/rename_outcome.h"

namespace host {

// Renames `from` to `to`, never replacing an existing file or directory. Where the file system
// cannot refuse to replace in one step, a hard link (which fails on an existing name) stands in,
// and the old name goes only once the new one holds the file.
RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to);

// That stand-in on its own: link, then unlink. Where the unlink fails the file keeps both names,
// and the outcome says so.
RenameOutcome RenameByLinking(const std::string& from, const std::string& to);

}  // namespace host
