#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The PC's character set, code page 437, as Unicode: every one of the 256 codes has a picture.
char32_t Cp437ToUnicode(uint8_t code);

// Appends the code's picture to `text` as UTF-8.
void AppendCp437AsUtf8(std::string& text, uint8_t code);

// The code page 437 code of a Unicode character, or nothing when the code page lacks it.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

// The nearest ASCII stand-in, for terminals outside a UTF-8 locale: '+', '-', '|' for lines,
// '#' for blocks and shades, '=' for the triple bar, '^' 'v' '>' '<' for the arrows; '?' where
// nothing comes near.
char Cp437ToAscii(uint8_t code);

}  // namespace pc
