/*
 * Maps an issue's key to its directory and tab name without touching a file, and separately seeds
 * an empty working copy from a former one. The seeding compares the articles before it writes
 * anything, and a copy that fails midway is cleared out again.
 */
#include "hosts/browser/issue_store.h"

#include <algorithm>
#include <system_error>

#include "hosts/common/whole_file.h"
#include "pc/issue_files.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr size_t kLongestKey = 64;

bool HoldsTheArticlesOf(const fs::path& former, const fs::path& issue) {
  return std::all_of(pc::kArticleFiles.begin(), pc::kArticleFiles.end(), [&](const char* name) {
    // Without the test of `kept`, a file missing on both sides would count as equal, as two empty
    // optionals are.
    const std::optional<std::string> kept = ReadWholeFile(former / name);
    return kept && kept == ReadWholeFile(issue / name);
  });
}

}  // namespace

std::optional<IssueStore> StoreOfIssue(std::string_view key, const fs::path& root) {
  // Checked before the key joins a path: with no dot or slash let through, "../x" gives nothing.
  const bool plain =
      !key.empty() && key.size() <= kLongestKey && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
  if (!plain) return std::nullopt;
  return IssueStore{.workingCopy = (root / key).string(), .tabName = "qpl1-" + std::string(key)};
}

bool TakeOverFormerCopy(const fs::path& former, const fs::path& issue,
                        const fs::path& workingCopy) {
  std::error_code error;
  // A missing directory sets `error` and ends here as well. Starting from empty also means that
  // the cleanup below meets only what this call wrote.
  if (!fs::is_empty(workingCopy, error) || error) return false;
  if (!HoldsTheArticlesOf(former, issue)) return false;
  for (fs::directory_iterator entry{former, error}, end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    const std::optional<std::string> content = ReadWholeFile(entry->path());
    if (!content || !WriteNewFile(workingCopy / entry->path().filename(), *content)) {
      error = std::make_error_code(std::errc::io_error);
      break;
    }
  }
  if (!error) return true;
  // Half a copy would pass for the reader's: the working copy starts afresh instead.
  std::error_code cleanup;
  for (fs::directory_iterator entry{workingCopy, cleanup}, end; !cleanup && entry != end;
       entry.increment(cleanup)) {
    fs::remove(entry->path(), cleanup);
  }
  return false;
}

}  // namespace host
