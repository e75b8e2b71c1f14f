#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The built-in prompt's world is the working copy (the current directory) and nothing else: it is
// both the drive's root and the directory the prompt stands in, C:\QPL1. Its files are the copy's
// regular files of its own; a link, a directory, a device, a hidden name and whatever lies
// outside are not there, as DOS says of a file it cannot find.

// Why a typed name stands for nothing of the working copy.
enum class NameRefusal {
  kNone,
  kFileNotFound,  // a device name, or a name no file of the copy has
  kPathNotFound,  // a directory other than the copy (`..`, `\DEV`, `EXTRAS\`), another drive
};

// A typed name split as DOS splits a path: its directory must be the copy (none, `\`, `C:`,
// `C:\`, `.`); `last` is what it names there (a name or a wildcard pattern), empty for the copy
// itself.
struct TypedName {
  std::string last{};
  NameRefusal refusal = NameRefusal::kNone;
};
TypedName ParseTypedName(std::string_view typed);

// Whether `name` is one of DOS's devices (CON, NUL, AUX, PRN, COM1-4, LPT1-3, CLOCK$, ...),
// which DOS finds whatever the extension.
bool IsDosDeviceName(std::string_view name);

// The copy's own name of the regular file `name` stands for (the same name but for case, as DOS
// has none); nothing for a device, a wildcard, a link, a directory or a name that is not there.
std::optional<std::string> FindCopyFile(std::string_view name);

// What `typed` names, refused unless it is one of the copy's files.
struct NamedFile {
  std::string name{};  // the copy's own name for it
  NameRefusal refusal = NameRefusal::kNone;
};
NamedFile NameInCopy(std::string_view typed);

// Whether `typed` is a plain name (no directory, drive, device or wildcard) that nothing in the
// copy has, of any kind and under any case: a program handed it can open nothing.
bool IsPlainNameOfNothing(std::string_view typed);

// The copy's files as a listing shows them, in no order.
struct CopyFile {
  std::string name;
  uintmax_t size = 0;
  std::time_t modified = 0;
};
std::vector<CopyFile> CopyFiles();

}  // namespace host
