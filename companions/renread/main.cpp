// renread: makes the reader ready at start by bringing its settings back from rest
// (reader.vol) to work (browse.com) in the current directory. It never replaces a file, and it is
// silent when there is nothing to do.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kAtRest = "reader.vol";
constexpr const char* kAtWork = "browse.com";

// errno of the rename, 0 when it was done. Where the file system cannot refuse to replace in one
// step, a hard link (which fails on an existing name) stands in, and the old name goes only once
// the new one holds the file.
int RenameWithoutReplacing(const char* from, const char* to, bool& bothNamesLeft) {
  bothNamesLeft = false;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from, to) != 0) return errno;
  if (unlink(from) != 0) {
    bothNamesLeft = true;
    return errno;
  }
  return 0;
}

}  // namespace

int main() {
  bool bothNamesLeft = false;
  const int error = RenameWithoutReplacing(kAtRest, kAtWork, bothNamesLeft);
  // Nothing at rest, or the reader already at work: nothing to do, and nothing was touched.
  if (error == 0 || error == ENOENT || error == EEXIST) return 0;
  if (bothNamesLeft) {
    std::fprintf(stderr, "renread: %s is ready, but %s could not be removed: %s\n", kAtWork,
                 kAtRest, std::strerror(error));
  } else {
    std::fprintf(stderr, "renread: cannot rename %s to %s: %s\n", kAtRest, kAtWork,
                 std::strerror(error));
  }
  return 1;
}
