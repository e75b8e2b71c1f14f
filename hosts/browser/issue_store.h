#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Where the page keeps one issue: each issue served from an origin has a working copy and a tab
// claim of its own, named by the key its index gives (a digest of its articles and help page), so
// two issues never mix and a new copy of the same issue finds the reader's settings.
struct IssueStore {
  std::string workingCopy;  // under the storage root; IndexedDB's database is named after it
  std::string tabName;      // the Web Lock's and the BroadcastChannel's name
};

// The store of the issue with `key`; nothing for a key that is no plain name (1 to 64 lower-case
// letters and digits), since it comes from the server and names a directory.
std::optional<IssueStore> StoreOfIssue(std::string_view key, const std::filesystem::path& root);

// The page once kept its one issue here, for every issue it ever showed (all of them issue 1).
inline constexpr char kFormerWorkingCopyName[] = "issue1";

// Copies the former working copy's files into the empty `workingCopy` when it is this issue's:
// its five articles are the issue's own (the help page may be an older edition's; the working
// copy's update brings it up to date afterwards). The former copy is left as it was. True when
// it was taken over.
bool TakeOverFormerCopy(const std::filesystem::path& former, const std::filesystem::path& issue,
                        const std::filesystem::path& workingCopy);

}  // namespace host
