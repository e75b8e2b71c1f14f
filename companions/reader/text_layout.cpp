#include "companions/reader/text_layout.h"

#include <algorithm>
#include <optional>

#include "pc/code_page_437.h"
#include "pc/utf8.h"

namespace reader {

namespace {

constexpr char32_t kLineFeed = U'\n';
constexpr char32_t kCarriageReturn = U'\r';
constexpr char32_t kTab = U'\t';
constexpr char32_t kEndOfText = 0x1A;  // Ctrl+Z
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char kMissingCharacter = '?';

// Tab, the line ends and Ctrl+Z keep their control meaning in a text file.
bool IsLayoutControl(char32_t character) {
  return character == kTab || character == kLineFeed || character == kCarriageReturn ||
         character == kEndOfText;
}

// Every other control code stands for the picture the PC shows for it, in either encoding, so an
// ASCII file reads the same whether it is taken as UTF-8 or as code page 437.
bool IsPictureControl(char32_t character) {
  return (character < 0x20 || character == 0x7F) && !IsLayoutControl(character);
}

std::u32string Cp437Characters(std::string_view bytes) {
  std::u32string characters;
  characters.reserve(bytes.size());
  for (char byte : bytes) {
    const auto code = static_cast<uint8_t>(byte);
    characters.push_back(IsLayoutControl(code) ? char32_t{code} : pc::Cp437ToUnicode(code));
  }
  return characters;
}

void ControlCodesAsPictures(std::u32string& characters) {
  for (char32_t& character : characters) {
    if (IsPictureControl(character)) {
      character = pc::Cp437ToUnicode(static_cast<uint8_t>(character));
    }
  }
}

std::u32string_view WithoutLeadingBlanks(std::u32string_view text) {
  const size_t first = text.find_first_not_of(U' ');
  return first == std::u32string_view::npos ? std::u32string_view{} : text.substr(first);
}

std::u32string_view WithoutTrailingBlanks(std::u32string_view text) {
  const size_t last = text.find_last_not_of(U' ');
  return last == std::u32string_view::npos ? std::u32string_view{} : text.substr(0, last + 1);
}

// Where the row that starts `rest` ends when it breaks at a blank: the last blank within the
// width that follows a word, so a row of indentation alone never stands for a word's row.
std::optional<size_t> BlankBreak(std::u32string_view rest, int width) {
  for (size_t at = static_cast<size_t>(width); at > 0; --at) {
    if (rest[at] == U' ' && rest[at - 1] != U' ') return at;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::u32string> DecodeText(std::string_view bytes) {
  std::optional<std::u32string> utf8 = pc::DecodeUtf8(bytes);
  if (utf8) ControlCodesAsPictures(*utf8);
  std::u32string characters = utf8 ? std::move(*utf8) : Cp437Characters(bytes);
  std::u32string_view text = characters;
  if (utf8 && text.starts_with(kByteOrderMark)) text.remove_prefix(1);
  if (size_t end = text.find(kEndOfText); end != std::u32string_view::npos) {
    text = text.substr(0, end);
  }

  std::vector<std::u32string> lines;
  std::u32string line;
  for (size_t index = 0; index < text.size(); ++index) {
    const char32_t character = text[index];
    if (character == kLineFeed || character == kCarriageReturn) {
      lines.push_back(std::move(line));
      line.clear();
      if (character == kCarriageReturn && index + 1 < text.size() && text[index + 1] == kLineFeed) {
        ++index;
      }
    } else {
      line.push_back(character);
    }
  }
  // A final line end closes the last line rather than opening an empty one.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::u32string ExpandTabs(std::u32string_view line, int tabWidth) {
  const size_t stop = static_cast<size_t>(std::max(tabWidth, 1));
  std::u32string expanded;
  expanded.reserve(line.size());
  for (char32_t character : line) {
    if (character == kTab) {
      expanded.append(stop - expanded.size() % stop, U' ');
    } else {
      expanded.push_back(character);
    }
  }
  return expanded;
}

std::vector<std::u32string> WrapLine(std::u32string_view line, int width) {
  width = std::max(width, 1);
  std::vector<std::u32string> rows;
  std::u32string_view rest = WithoutTrailingBlanks(line);
  while (rest.size() > static_cast<size_t>(width)) {
    if (std::optional<size_t> blank = BlankBreak(rest, width)) {
      rows.emplace_back(WithoutTrailingBlanks(rest.substr(0, *blank)));
      rest = rest.substr(*blank);
    } else {
      rows.emplace_back(rest.substr(0, width));
      rest = rest.substr(width);
    }
    rest = WithoutLeadingBlanks(rest);
  }
  if (rows.empty() || !rest.empty()) rows.emplace_back(rest);
  return rows;
}

std::string ToScreenCodes(std::u32string_view text) {
  std::string codes;
  codes.reserve(text.size());
  for (char32_t character : text) {
    std::optional<uint8_t> code = pc::UnicodeToCp437(character);
    codes.push_back(code ? static_cast<char>(*code) : kMissingCharacter);
  }
  return codes;
}

std::string ScreenCodesOf(std::string_view bytes) {
  std::string codes;
  for (const std::u32string& line : DecodeText(bytes)) {
    if (!codes.empty()) codes.push_back(' ');
    codes += ToScreenCodes(ExpandTabs(line));
  }
  return codes;
}

}  // namespace reader
