#pragma once

namespace host {

// How a rename that never replaces a file went, for every host's own way of doing one.
struct RenameOutcome {
  int error = 0;  // errno of the step that failed; 0 when the file has its new name only
  // The new name holds the file, but the old one could not be removed (`error` says why).
  bool bothNamesLeft = false;
};

}  // namespace host
