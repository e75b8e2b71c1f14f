#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reader {

// The code points of `bytes` when they are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF), else nothing: such a file is taken to be in the PC's own code page.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

}  // namespace reader
