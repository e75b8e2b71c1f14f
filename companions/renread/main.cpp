// renread: makes the reader ready at start by bringing its settings back from rest
// (reader.vol) to work (browse.com) in the current directory. It never replaces a file, and it is
// silent when there is nothing to do.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/common/rename_without_replacing.h"
#include "pc/issue_files.h"

namespace {

constexpr const char* kAtRest = pc::kReaderAtRest;
constexpr const char* kAtWork = pc::kReaderAtWork;

}  // namespace

int main() {
  const host::RenameOutcome outcome = host::RenameWithoutReplacing(kAtRest, kAtWork);
  // Nothing at rest, or the reader already at work: nothing to do, and nothing was touched.
  if (outcome.error == 0 || outcome.error == ENOENT || outcome.error == EEXIST) return 0;
  if (outcome.bothNamesLeft) {
    std::fprintf(stderr, "renread: %s is ready, but %s could not be removed: %s\n", kAtWork,
                 kAtRest, std::strerror(outcome.error));
  } else {
    std::fprintf(stderr, "renread: cannot rename %s to %s: %s\n", kAtRest, kAtWork,
                 std::strerror(outcome.error));
  }
  return 1;
}
