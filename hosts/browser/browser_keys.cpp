#include "hosts/browser/browser_keys.h"

#include <algorithm>
#include <span>

#include "hosts/common/key_resolution.h"
#include "pc/code_page_437.h"
#include "pc/utf8.h"

namespace host {

namespace {

using keys::NamedKey;

struct NameOfKey {
  std::string_view name;
  NamedKey key;
};

// Keys known by their place (`code`), whatever the layout.
constexpr NameOfKey kNamedCodes[] = {
    {"ArrowUp", NamedKey::kUp},
    {"ArrowDown", NamedKey::kDown},
    {"ArrowLeft", NamedKey::kLeft},
    {"ArrowRight", NamedKey::kRight},
    {"Home", NamedKey::kHome},
    {"End", NamedKey::kEnd},
    {"PageUp", NamedKey::kPageUp},
    {"PageDown", NamedKey::kPageDown},
    {"Insert", NamedKey::kInsert},
    {"Delete", NamedKey::kDelete},
    {"F1", NamedKey::kF1},
    {"F2", NamedKey::kF2},
    {"F3", NamedKey::kF3},
    {"F4", NamedKey::kF4},
    {"F5", NamedKey::kF5},
    {"F6", NamedKey::kF6},
    {"F7", NamedKey::kF7},
    {"F8", NamedKey::kF8},
    {"F9", NamedKey::kF9},
    {"F10", NamedKey::kF10},
    {"F11", NamedKey::kF11},
    {"F12", NamedKey::kF12},
    {"Tab", NamedKey::kTab},
    {"Enter", NamedKey::kEnter},
    {"NumpadEnter", NamedKey::kEnter},
    {"Escape", NamedKey::kEscape},
    {"Backspace", NamedKey::kBackspace},
};

// The keypad's keys are read by what they mean (`key`): with Num Lock off they are these, with it
// on they type digits.
constexpr NameOfKey kKeypadMeanings[] = {
    {"ArrowUp", NamedKey::kUp},     {"ArrowDown", NamedKey::kDown},
    {"ArrowLeft", NamedKey::kLeft}, {"ArrowRight", NamedKey::kRight},
    {"Home", NamedKey::kHome},      {"End", NamedKey::kEnd},
    {"PageUp", NamedKey::kPageUp},  {"PageDown", NamedKey::kPageDown},
    {"Insert", NamedKey::kInsert},  {"Delete", NamedKey::kDelete},
    {"Enter", NamedKey::kEnter},
};

// The character of each key of a US keyboard, which decides what Ctrl or Alt with it give, as on
// the PC, whatever the layout.
struct CodeCharacter {
  std::string_view code;
  char character;
};

constexpr CodeCharacter kUsCharacters[] = {
    {"Minus", '-'},          {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'},     {"Semicolon", ';'}, {"Quote", '\''},      {"Backquote", '`'},
    {"Comma", ','},          {"Period", '.'},    {"Slash", '/'},       {"Space", ' '},
    {"IntlBackslash", '\\'},
};

std::optional<NamedKey> Find(std::span<const NameOfKey> table, std::string_view name) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const NameOfKey& entry) { return entry.name == name; });
  if (found == table.end()) return std::nullopt;
  return found->key;
}

std::optional<char> UsCharacterOf(std::string_view code) {
  // "KeyA" .. "KeyZ", "Digit0" .. "Digit9"
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  for (const CodeCharacter& entry : kUsCharacters) {
    if (entry.code == code) return entry.character;
  }
  return std::nullopt;
}

// The one character `key` types, when it is one ("a", "Ä", "+"); names such as "Shift" are not.
std::optional<char32_t> TypedCharacter(std::string_view key) {
  const pc::Utf8Read read = pc::ReadUtf8(key);
  if (read.status != pc::Utf8Read::Status::kComplete || read.length != key.size()) {
    return std::nullopt;
  }
  return read.codePoint;
}

}  // namespace

std::optional<pc::BiosKey> KeyFromBrowser(const BrowserKey& press) {
  if (press.meta) return std::nullopt;
  const std::optional<char32_t> typed = TypedCharacter(press.key);
  // AltGr's character is what the person meant, though it holds Ctrl and Alt on some systems.
  if (press.altGraph && typed) {
    return keys::ResolveKey({.named = std::nullopt, .character = *typed, .typed = *typed});
  }
  const keys::Modifiers held{
      .shift = press.shift, .alt = press.alt, .ctrl = press.ctrl, .capsLock = press.capsLock};
  std::optional<NamedKey> named;
  if (press.code.starts_with("Numpad") && press.code != "NumpadEnter") {
    named = Find(kKeypadMeanings, press.key);
  } else {
    named = Find(kNamedCodes, press.code);
  }
  if (named) return keys::ResolveKey({.named = named, .modifiers = held});
  if (!held.alt && !held.ctrl) {
    // A character key types what the layout gives it; a dead key or a composition types nothing
    // here, its text comes through the page's text input.
    if (!typed) return std::nullopt;
    return keys::ResolveKey({.named = std::nullopt, .character = *typed, .typed = *typed});
  }
  // With Ctrl or Alt the key's place decides, as on the PC's US keyboard; the keypad's operators
  // have their characters.
  std::optional<char> us = UsCharacterOf(press.code);
  if (!us && press.code.starts_with("Numpad") && typed && *typed < 0x80) {
    us = static_cast<char>(*typed);
  }
  if (!us) return std::nullopt;
  return keys::ResolveKey({.named = std::nullopt,
                           .character = static_cast<char32_t>(*us),
                           .typed = typed.value_or(0),
                           .modifiers = held});
}

std::vector<pc::BiosKey> KeysFromBrowserText(std::string_view utf8) {
  std::vector<pc::BiosKey> keys;
  while (!utf8.empty()) {
    const pc::Utf8Read read = pc::ReadUtf8(utf8);
    if (read.status == pc::Utf8Read::Status::kComplete) {
      // A line break typed on a phone's keyboard is its Enter.
      if (read.codePoint == '\n') {
        keys.push_back(pc::BiosKey::Char(pc::key::kEnter));
      } else if (std::optional<uint8_t> code = pc::UnicodeToCp437(read.codePoint);
                 code && *code != 0) {
        keys.push_back(pc::BiosKey::Char(*code));
      }
    }
    utf8.remove_prefix(std::max<size_t>(1, read.length));
  }
  return keys;
}

}  // namespace host
