#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// How many bytes one Unicode character takes as UTF-8.
inline constexpr int Utf8Length(char32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Appends one Unicode character to `text` as UTF-8.
inline void AppendUtf8(std::string& text, char32_t codePoint) {
  if (codePoint < 0x80) {
    text.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    text.push_back(static_cast<char>(0xC0 | codePoint >> 6));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | codePoint >> 12));
    text.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | codePoint >> 18));
    text.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// One character read from the start of some bytes.
struct Utf8Read {
  enum class Status {
    kComplete,   // `codePoint`, in `length` bytes
    kNeedsMore,  // the bytes end inside a character that may still be well-formed
    kInvalid,    // `length` bytes that are no character: the longest start that could have been one
  } status;
  char32_t codePoint = 0;
  size_t length = 0;
};

// Reads one character from the start of `bytes`, which must not be empty. Overlong forms,
// surrogates and code points past U+10FFFF are invalid. An invalid sequence is as long as its
// longest valid start, so a stray byte never takes a good character after it along; a reader of a
// stream keeps the bytes of kNeedsMore until more come.
Utf8Read ReadUtf8(std::string_view bytes);

// The code points of `bytes` when they are all well-formed UTF-8, else nothing.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

}  // namespace pc
