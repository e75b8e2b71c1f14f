#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The bytes of a file, or nothing when it cannot be opened or read (a directory, no file). Read
// with the system's own calls, not the C++ streams: with their locales the streams were a third
// of the web page's code, and nothing else there needs them.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace host
