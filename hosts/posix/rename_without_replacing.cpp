/*
 * Renames in one system call where the kernel and file system can refuse an existing target, and
 * otherwise by link and unlink.
 */
#include "hosts/posix/rename_without_replacing.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace host {

RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these two errors suggest the flag or call is unsupported; others, such as EEXIST, are
  // final.
  if (errno != EINVAL && errno != ENOSYS) return {.error = errno};
  return RenameByLinking(from, to);
}

RenameOutcome RenameByLinking(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) != 0) return {.error = errno};
  if (unlink(from.c_str()) != 0) return {.error = errno, .bothNamesLeft = true};
  return {};
}

}  // namespace host
