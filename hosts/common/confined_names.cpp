/*
 * Turns what is typed at the prompt into names of regular files in the current directory.
 * ParseTypedName takes off blanks, drive and directory without touching the disk; NameInCopy hands
 * what is left to FindCopyFile, which answers with the spelling found on disk.
 * IsPlainNameOfNothing asks the opposite question and counts entries of every kind, where
 * FindCopyFile sees regular files alone. Nothing is kept between calls, so an answer holds only
 * for the directory as it was then.
 */
#include "hosts/common/confined_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cerrno>

#include "hosts/common/ascii_case.h"

namespace host {

namespace {

constexpr std::array<std::string_view, 16> kDeviceNames = {
    "CON",  "NUL",  "AUX",  "PRN",  "COM1",   "COM2",    "COM3",     "COM4",
    "LPT1", "LPT2", "LPT3", "LPT4", "CLOCK$", "CONFIG$", "EMMXXXX0", "SCSIMGR$"};

// Characters no DOS name holds, wildcards among them: such a name is no file's.
bool IsForbiddenInName(unsigned char c) {
  static constexpr std::string_view kForbidden = "\"*+,:;<=>?[]|";
  // The parameter is unsigned so that bytes from 0x80 up do not compare as below 0x20.
  return c < 0x20 || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A regular file of the copy's own (not a link, directory or device), visible, with its facts.
std::optional<struct stat> OwnRegularFile(const std::string& name) {
  if (name.empty() || name.starts_with('.') || name.find('/') != std::string::npos) {
    return std::nullopt;
  }
  struct stat info {};
  // lstat does not follow a link, so a link to a regular file fails S_ISREG too.
  if (lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info;
}

// Calls `visit` with each name in the current directory.
template <typename Visit>
void EachNameInCopy(Visit visit) {
  DIR* directory = opendir(".");
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) {
    // The visitor returns false to stop early; it is also given "." and ".." and hidden names.
    if (!visit(std::string(entry->d_name))) break;
  }
  closedir(directory);
}

}  // namespace

TypedName ParseTypedName(std::string_view typed) {
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  // A drive: only C:, which is the copy.
  if (typed.size() >= 2 && typed[1] == ':' && std::isalpha(static_cast<unsigned char>(typed[0]))) {
    if (typed[0] != 'C' && typed[0] != 'c') return {.refusal = NameRefusal::kPathNotFound};
    typed.remove_prefix(2);
  }
  if (!typed.empty() && IsSeparator(typed.front())) typed.remove_prefix(1);
  // Every directory on the way must be the copy itself: it has none below it, none above.
  for (size_t separator = 0; (separator = typed.find_first_of("\\/")) != std::string_view::npos;) {
    // ".\A.DAT" goes on as "A.DAT", while "X\A.DAT" is refused. A second leading separator leaves
    // an empty part, which is refused as well.
    if (typed.substr(0, separator) != ".") return {.refusal = NameRefusal::kPathNotFound};
    typed.remove_prefix(separator + 1);
  }
  if (typed == ".") return {};
  if (typed == "..") return {.refusal = NameRefusal::kPathNotFound};
  return {.last = std::string(typed)};
}

bool IsDosDeviceName(std::string_view name) {
  // "CON", "con.txt" and "CON:" are all the console.
  std::string_view base = name.substr(0, name.find('.'));
  if (base.ends_with(':')) base.remove_suffix(1);
  for (std::string_view device : kDeviceNames) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  return false;
}

std::optional<std::string> FindCopyFile(std::string_view name) {
  if (name.empty() || IsDosDeviceName(name)) return std::nullopt;
  for (char c : name) {
    if (IsSeparator(c) || IsForbiddenInName(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const std::string exact(name);
  // The typed spelling wins where names differ only in case; otherwise the first match in
  // readdir's order is taken.
  if (OwnRegularFile(exact)) return exact;
  std::optional<std::string> found;
  EachNameInCopy([&](const std::string& entry) {
    // True here means go on: a directory or link of that name does not hide a regular file spelled
    // in another case.
    if (!EqualsIgnoringCase(entry, name) || !OwnRegularFile(entry)) return true;
    found = entry;
    return false;
  });
  return found;
}

NamedFile NameInCopy(std::string_view typed) {
  const TypedName parsed = ParseTypedName(typed);
  if (parsed.refusal != NameRefusal::kNone) return {.refusal = parsed.refusal};
  if (std::optional<std::string> found = FindCopyFile(parsed.last)) return {.name = *found};
  return {.refusal = NameRefusal::kFileNotFound};
}

bool IsPlainNameOfNothing(std::string_view typed) {
  const TypedName parsed = ParseTypedName(typed);
  const std::string& name = parsed.last;
  // Separators are looked for in the raw text, since parsing has already dropped them: ".\A.DAT"
  // leaves a plain "A.DAT" in name.
  if (parsed.refusal != NameRefusal::kNone || name.empty() || name.starts_with('.') ||
      IsDosDeviceName(name) || typed.find_first_of("\\/") != std::string_view::npos ||
      (typed.size() >= 2 && typed[1] == ':')) {
    return false;
  }
  for (char c : name) {
    if (IsForbiddenInName(static_cast<unsigned char>(c))) return false;
  }
  struct stat info {};
  // Only ENOENT shows that the name is absent; after another error it may still exist, so the
  // answer is false.
  if (lstat(name.c_str(), &info) == 0 || errno != ENOENT) return false;
  bool present = false;
  EachNameInCopy([&](const std::string& entry) {
    present = EqualsIgnoringCase(entry, name);
    return !present;
  });
  return !present;
}

std::vector<CopyFile> CopyFiles() {
  std::vector<CopyFile> files;
  EachNameInCopy([&](const std::string& entry) {
    // A file removed since readdir returned its name fails the lstat and is left out.
    if (const std::optional<struct stat> info = OwnRegularFile(entry)) {
      files.push_back({.name = entry,
                       .size = static_cast<uintmax_t>(info->st_size),
                       .modified = info->st_mtime});
    }
    return true;
  });
  return files;
}

}  // namespace host
