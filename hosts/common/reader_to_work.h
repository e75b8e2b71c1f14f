#pragma once

#include <functional>
#include <string>

#include "hosts/common/rename_outcome.h"

namespace host {

// A rename that never replaces a file: the host's own (RenameWithoutReplacing on Linux).
using NoReplaceRename =
    std::function<RenameOutcome(const std::string& from, const std::string& to)>;

struct ReaderToWork {
  // The settings were moved from rest to work; false when there was nothing to do.
  bool renamed = false;
  // What went wrong, for the person, or empty.
  std::string failure{};
};

// renread's work, for the companion and for a host that plays it: brings the reader's settings
// back from rest (reader.vol) to work (browse.com) in the current directory, never replacing a
// file. Nothing at rest, or the reader already at work, is nothing to do and no failure.
ReaderToWork PutReaderToWork(const NoReplaceRename& rename);

}  // namespace host
