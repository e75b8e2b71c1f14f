#include "hosts/browser/look_then_rename.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace host {

RenameOutcome LookThenRename(const std::string& from, const std::string& to) {
  struct stat info {};
  // The old name first, as a rename checks it first: a missing file is "not found" even where the
  // new name is taken.
  if (lstat(from.c_str(), &info) != 0) return {.error = errno};
  if (lstat(to.c_str(), &info) == 0) return {.error = EEXIST};
  if (errno != ENOENT) return {.error = errno};
  if (std::rename(from.c_str(), to.c_str()) != 0) return {.error = errno};
  return {};
}

}  // namespace host
