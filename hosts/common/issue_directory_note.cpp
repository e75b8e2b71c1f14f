/*
 * Checks the issue directory with access() and words what is wrong for the person at the terminal.
 * One function prints its note to standard error itself, while the other returns its text and
 * leaves the printing to the caller.
 */
#include "hosts/common/issue_directory_note.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pc/issue_files.h"

namespace host {

void NoteUnwritableIssueDirectory(const std::string& directory) {
  // access() fails on an empty path, so the current directory has to be named.
  const std::string checked = directory.empty() ? "." : directory;
  if (access(checked.c_str(), W_OK) == 0) return;
  // Kept at once, since the path calls below may overwrite errno before the message is made.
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

std::string MissingIssueNote() {
  std::vector<std::string> missing;
  auto present = [](const char* name) { return access(name, F_OK) == 0; };
  for (const char* name : pc::kIssueDocuments) {
    if (!present(name)) missing.emplace_back(name);
  }
  // Either name will do; when both are absent, only the at-rest name is listed.
  if (!present(pc::kReaderAtRest) && !present(pc::kReaderAtWork)) {
    missing.emplace_back(pc::kReaderAtRest);
  }
  if (missing.empty()) return "";
  std::string names;
  for (size_t at = 0; at < missing.size(); ++at) {
    // Three missing names A, B, C read "A, B and C": at 1 takes the comma, at 2 is the last and
    // takes "and".
    if (at > 0) names += at + 1 == missing.size() ? " and " : ", ";
    names += missing[at];
  }
  std::error_code ignored;
  const std::string name = program_invocation_short_name;
  return name + ": " + std::filesystem::current_path(ignored).string() + " holds no issue (" +
         names + (missing.size() == 1 ? " is" : " are") + " missing); `" + name +
         " --demo` opens the demo issue\n";
}

}  // namespace host
