#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The drive and directory the page's session says it is in: the working copy.
inline constexpr std::string_view kSessionDirectory = "C:\\QPL1";

// The name in `directory` that DOS would take `name` for: the name itself when it is there, else
// the one that differs from it only in case (DOS's names have none). Nothing when neither exists.
std::optional<std::string> FindDosName(const std::string& directory, std::string_view name);

// `dir`: the files of `directory` as DOS lists them, one line each (an 8.3 name in capitals, its
// size or <DIR>, its date and time), by name, between the volume's heading and the count of files
// and bytes. Hidden names (a leading dot) are left out.
std::vector<std::string> DirectoryListing(const std::string& directory);

// A file's bytes as DOS's `type` writes them: well-formed UTF-8 in the PC's code page (a
// character it lacks as "?"), anything else as the PC's own bytes; every line ending as a carriage
// return and a line feed, tabs to the next eighth column; the text ends at Ctrl+Z.
std::string TypedText(std::string_view bytes);

}  // namespace host
