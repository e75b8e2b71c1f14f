#include "hosts/common/demo_issue.h"
#include "hosts/common/write_fully.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "hosts/common/whole_file.h"
#include "pc/issue_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr char kDemoUnderPrefix[] = "share/qpl1/issue1";
constexpr char kWorkingCopyUnderDataHome[] = "qpl1/issue1";
constexpr mode_t kArticleMode = 0644;

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeOfUser() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

bool SameContent(const std::string& content, const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  const std::optional<std::string> other = ReadWholeFile(path);
  return other && *other == content;
}

// Writes `content` under a temporary name beside `target` and renames it into place, so an
// interrupted copy never leaves a cut-off article where the shell would show it. Returns errno,
// 0 on success.
int ReplaceFile(const fs::path& target, const std::string& content) {
  std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return errno;
  int error = 0;
  if (fchmod(descriptor, kArticleMode) != 0 || !WriteFully(descriptor, content)) error = errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

// Whether the working copy already holds the reader's settings under either name; a name that
// is there in any form (even a dangling link) counts, so nothing of the person's is replaced.
bool HoldsReaderSettings(const fs::path& workingCopy) {
  std::error_code error;
  for (const char* name : {pc::kReaderAtWork, pc::kReaderAtRest}) {
    if (fs::exists(fs::symlink_status(workingCopy / name, error))) return true;
  }
  return false;
}

// The path with its links resolved as far as it exists, so a link cannot hide where it leads.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path, error).lexically_normal() : resolved;
}

bool IsWithin(const fs::path& inner, const fs::path& outer) {
  const fs::path innerResolved = Resolved(inner);
  const fs::path outerResolved = Resolved(outer);
  return std::mismatch(outerResolved.begin(), outerResolved.end(), innerResolved.begin(),
                       innerResolved.end())
             .first == outerResolved.end();
}

// What the manifest knows a file by: a digest of its bytes, so a file the person has changed since
// the demo put it there is told from the demo's own.
std::string Digest(const std::string& content) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (unsigned char byte : content) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::to_string(content.size()) + ":" + digits;
}

constexpr char kManifestHeading[] =
    "# The files qpl1 --demo put here, as it left them; it replaces only these, and only while\n"
    "# they are unchanged.\n";

// Name to digest, from a manifest's lines "DIGEST NAME"; empty when there is none.
std::map<std::string, std::string> ReadManifest(const fs::path& workingCopy) {
  std::map<std::string, std::string> files;
  const std::optional<std::string> text = ReadWholeFile(workingCopy / kDemoManifestName);
  if (!text) return files;
  for (size_t start = 0; start < text->size();) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line = std::string_view(*text).substr(start, end - start);
    start = end + 1;
    const size_t space = line.find(' ');
    if (line.starts_with('#') || space == std::string_view::npos) continue;
    files[std::string(line.substr(space + 1))] = std::string(line.substr(0, space));
  }
  return files;
}

// What is to become of one of the demo's files in the working copy.
struct Copy {
  fs::path target;
  std::string content;
  bool write = false;    // else it is the demo's already
  bool recorded = true;  // the reader's settings laid once are the person's from then on
};

// Whether `target` may become the demo's `content`: it is missing, the same already, or the very
// file an earlier run put there. Anything else is the person's and is never replaced.
std::optional<Copy> PlanCopy(const fs::path& target, std::string content,
                             const std::map<std::string, std::string>& manifest) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (!fs::exists(status)) return Copy{target, std::move(content), true};
  if (!fs::is_regular_file(status)) return std::nullopt;
  const std::optional<std::string> present = ReadWholeFile(target);
  if (!present) return std::nullopt;
  if (*present == content) return Copy{target, std::move(content), false};
  const auto known = manifest.find(target.filename().string());
  if (known == manifest.end() || known->second != Digest(*present)) return std::nullopt;
  return Copy{target, std::move(content), true};
}

}  // namespace

DemoEnvironment DemoEnvironmentOfProcess() {
  return {.issueDirectory = EnvironmentValue("QPL1_ISSUE_DIR"),
          .dataHome = EnvironmentValue("XDG_DATA_HOME"),
          .home = HomeOfUser()};
}

fs::path DemoIssueBeside(const fs::path& executable) {
  const fs::path demo = executable.parent_path().parent_path() / kDemoUnderPrefix;
  std::error_code error;
  if (!fs::is_directory(demo, error)) return {};
  return demo.lexically_normal();
}

fs::path DemoIssueDirectory() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return DemoIssueBeside(executable);
}

fs::path WorkingCopyDirectory(const DemoEnvironment& environment) {
  std::error_code error;
  if (!environment.issueDirectory.empty()) {
    return fs::absolute(environment.issueDirectory, error).lexically_normal();
  }
  // A relative XDG_DATA_HOME is not valid, and is passed over as if unset.
  const fs::path dataHome = environment.dataHome;
  if (dataHome.is_absolute()) return (dataHome / kWorkingCopyUnderDataHome).lexically_normal();
  const fs::path home = environment.home;
  if (!home.is_absolute()) return {};
  return (home / ".local/share" / kWorkingCopyUnderDataHome).lexically_normal();
}

DemoIssue KeepWorkingCopy(const fs::path& demo, const fs::path& workingCopy) {
  std::error_code error;
  fs::create_directories(workingCopy, error);
  if (error || !fs::is_directory(workingCopy, error)) {
    return {.error = "cannot make the working copy " + Quoted(workingCopy) + ": " +
                     (error ? error.message() : "not a directory")};
  }
  const bool keepReaderSettings = HoldsReaderSettings(workingCopy);
  const std::map<std::string, std::string> manifest = ReadManifest(workingCopy);
  // Every file is looked at before any is written, so a refusal leaves the directory as it was.
  std::vector<Copy> copies;
  for (fs::directory_iterator entry{demo, error}, end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    const fs::path name = entry->path().filename();
    if (name == pc::kReaderAtRest && keepReaderSettings) continue;
    std::optional<std::string> content = ReadWholeFile(entry->path());
    if (!content) return {.error = "cannot read " + Quoted(entry->path())};
    std::optional<Copy> copy = PlanCopy(workingCopy / name, std::move(*content), manifest);
    if (!copy) {
      return {.error = Quoted(workingCopy / name) +
                       " is not the demo's own (it did not put it there, or it was changed "
                       "since), and the demo would replace it; nothing was written: move it "
                       "away, or choose another QPL1_ISSUE_DIR"};
    }
    copy->recorded = name != pc::kReaderAtRest;
    copies.push_back(std::move(*copy));
  }
  if (error)
    return {.error = "cannot read the demo issue " + Quoted(demo) + ": " + error.message()};

  std::string manifestText = kManifestHeading;
  for (const Copy& copy : copies) {
    if (copy.write) {
      if (const int failure = ReplaceFile(copy.target, copy.content); failure != 0) {
        return {.error = "cannot copy " + Quoted(demo / copy.target.filename()) + " to " +
                         Quoted(copy.target) + ": " + std::strerror(failure)};
      }
    }
    if (copy.recorded) {
      manifestText += Digest(copy.content) + " " + copy.target.filename().string() + "\n";
    }
  }
  // Without it (a directory that takes no new file) the demo's files are still known while they
  // are as it ships them; only a later edition would then be refused.
  if (const fs::path manifestPath = workingCopy / kDemoManifestName;
      !SameContent(manifestText, manifestPath)) {
    ReplaceFile(manifestPath, manifestText);
  }
  return {.directory = workingCopy};
}

DemoIssue LocateWorkingCopy(const fs::path& demo, const DemoEnvironment& environment) {
  if (demo.empty()) {
    return {.error = std::string("the demo issue is not installed beside this program (") +
                     kDemoUnderPrefix + " next to its bin/)"};
  }
  const fs::path workingCopy = WorkingCopyDirectory(environment);
  if (workingCopy.empty()) {
    return {.error = "no place for the working copy: set HOME, XDG_DATA_HOME or QPL1_ISSUE_DIR"};
  }
  if (IsWithin(workingCopy, demo)) {
    return {.error = "the working copy " + Quoted(workingCopy) + " lies inside the demo issue " +
                     Quoted(demo) + "; choose another QPL1_ISSUE_DIR"};
  }
  return {.directory = workingCopy};
}

DemoIssue PrepareDemoIssue(const fs::path& demo, const DemoEnvironment& environment) {
  const DemoIssue located = LocateWorkingCopy(demo, environment);
  if (!located.error.empty()) return located;
  return KeepWorkingCopy(demo, located.directory);
}

}  // namespace host
