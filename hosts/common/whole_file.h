#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The bytes of a file, or nothing when it cannot be opened or read (a directory, no file). Read
// with the system's own calls, not the C++ streams: with their locales the streams were a third
// of the web page's code, and nothing else there needs them.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Writes `content` as a new file (mode 0644, as the files are); false when the file is
// there already or the write failed, in which case no file is left.
bool WriteNewFile(const std::filesystem::path& path, std::string_view content);

}  // namespace host
