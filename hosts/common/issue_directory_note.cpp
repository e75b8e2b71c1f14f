/*
 * Warns on stderr when the issue directory fails a write check, and returns to the caller either
 * way.
 */
#include "hosts/common/issue_directory_note.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pc/issue_files.h"

namespace host {

void NoteUnwritableIssueDirectory(const std::string& directory) {
  const std::string checked = directory.empty() ? "." : directory;
  // A directory that does not exist fails here too, and the note then gives that reason.
  if (access(checked.c_str(), W_OK) == 0) return;
  // Kept at once, since the path calls below may change errno before the message is made.
  const int error = errno;
  std::error_code ignored;
  const std::string shown = directory.empty()
                                ? std::filesystem::current_path(ignored).string()
                                : std::filesystem::absolute(directory, ignored).string();
  std::fprintf(stderr,
               "%s: the issue directory %s cannot be written (%s), so the reader's settings "
               "(%s, %s) cannot be renamed there\n",
               program_invocation_short_name, shown.c_str(), std::strerror(error),
               pc::kReaderAtRest, pc::kReaderAtWork);
}

}  // namespace host
