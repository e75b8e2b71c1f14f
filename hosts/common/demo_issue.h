#pragma once

#include <filesystem>
#include <string>

namespace host {

// What decides where a person's working copy of the demo issue lies, as the environment gives it.
struct DemoEnvironment {
  std::string issueDirectory{};  // QPL1_ISSUE_DIR: the working copy itself, when set
  std::string dataHome{};        // XDG_DATA_HOME
  std::string home{};            // HOME, else the password database's home directory
};

DemoEnvironment DemoEnvironmentOfProcess();

// The demo issue as shipped: share/qpl1/issue1 beside the bin/ that holds `executable`, in the
// build tree and once installed; empty when it is not there.
std::filesystem::path DemoIssueBeside(const std::filesystem::path& executable);
std::filesystem::path DemoIssueDirectory();  // beside the running executable

// Where the working copy lies: QPL1_ISSUE_DIR, else $XDG_DATA_HOME/qpl1/issue1 (an absolute
// XDG_DATA_HOME only), else ~/.local/share/qpl1/issue1; empty when there is no home either.
std::filesystem::path WorkingCopyDirectory(const DemoEnvironment& environment);

struct DemoIssue {
  std::filesystem::path directory{};  // the working copy, ready to run in
  std::string error{};                // what went wrong, for a person; empty on success
};

// The working copy's note of the files the demo put there and what they held.
inline constexpr char kDemoManifestName[] = ".qpl1-demo";

// Makes the working copy when it is missing and brings its articles and help text up to date with
// the demo (each copied when it differs). The reader's settings stay where the last run left
// them; the demo's are laid only when the working copy has none. A file the demo would replace
// that it did not put there, or that was changed since, is never replaced: the directory is
// refused, with nothing in it written.
DemoIssue KeepWorkingCopy(const std::filesystem::path& demo,
                          const std::filesystem::path& workingCopy);

// Where the working copy of the demo found beside the executable (empty when it was not found)
// lies, with nothing touched yet: the refusals that need no look inside it. A working copy inside
// the demo itself is refused, since the shell renames the reader's settings where it runs.
DemoIssue LocateWorkingCopy(const std::filesystem::path& demo, const DemoEnvironment& environment);

// LocateWorkingCopy and then KeepWorkingCopy in one step, for a caller with nothing to check in
// between (`qpl1 --demo` checks that its host can start before anything is kept).
DemoIssue PrepareDemoIssue(const std::filesystem::path& demo, const DemoEnvironment& environment);

}  // namespace host
