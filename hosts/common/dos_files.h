#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The drive and directory the page's session says it is in: the working copy.
inline constexpr std::string_view kSessionDirectory = "C:\\QPL1";

// Whether two names are one to DOS, whose names have no case.
bool SameDosName(std::string_view a, std::string_view b);
// A name as DOS writes it, in capitals.
std::string DosCapitals(std::string_view name);

// Whether `name` is one of the names DOS's wildcard `pattern` stands for ("*.DAT", "ART?.*",
// "????????.???"; a pattern without an extension stands for every extension), whatever the case.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// `dir ARGUMENTS`: the working copy's files (confined_names.h), all or those a pattern names, as
// DOS lists them: one line each (an 8.3 name in capitals, its size, its date and time), by name,
// between the volume's heading and the count of files and bytes; "File not found" for none, "Path
// not found" for a directory other than the copy. Switches ("/W") are passed over.
std::vector<std::string> DirectoryListing(std::string_view arguments);

// A file's bytes as DOS's `type` writes them: well-formed UTF-8 in the PC's code page (a
// character it lacks as "?"), anything else as the PC's own bytes; every line ending as a carriage
// return and a line feed, tabs to the next eighth column; the text ends at Ctrl+Z.
std::string TypedText(std::string_view bytes);

}  // namespace host
