#pragma once

// The codes the PC's BIOS gives each key, alone and with Shift, Ctrl or Alt. Every host names its
// keys in these terms (a named key, or the character of a key, and the modifiers held) and
// key_resolution.h picks the PC's code from these tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hosts/common/named_key.h"
#include "pc/bios_key.h"

namespace host::keys {

// The PC's code for a key alone and with each modifier; an empty one means the PC has no code for
// that pair.
struct ModifiedCodes {
  pc::BiosKey plain;
  std::optional<pc::BiosKey> shift = std::nullopt;
  std::optional<pc::BiosKey> ctrl = std::nullopt;
  std::optional<pc::BiosKey> alt = std::nullopt;
};

// What a key gives when the modifier that decides (see key_resolution.h) has no code with it:
// nothing, as on the PC, whose BIOS puts no code in its buffer for such a pair. Giving the key
// alone instead would make Ctrl+Insert an Insert and Alt+Enter an Enter, which the program acts
// on though the person meant something else.
enum class WithoutACode { kTheKeyAlone, kNothing };
inline constexpr WithoutACode kModifiersWithoutACode = WithoutACode::kNothing;

// One of the grey keys (the arrows and the six above them): Shift gives the key's own code.
constexpr ModifiedCodes GreyKey(uint8_t scan, uint8_t ctrl, uint8_t alt) {
  return {.plain = pc::BiosKey::Extended(scan),
          .shift = pc::BiosKey::Extended(scan),
          .ctrl = pc::BiosKey::Extended(ctrl),
          .alt = pc::BiosKey::Extended(alt)};
}

constexpr ModifiedCodes FunctionKeyCodes(int number) {
  if (number > 10) {
    auto offset = static_cast<uint8_t>(number - 11);
    return {.plain = pc::BiosKey::Extended(pc::scan::kF11 + offset),
            .shift = pc::BiosKey::Extended(pc::scan::kShiftF11 + offset),
            .ctrl = pc::BiosKey::Extended(pc::scan::kCtrlF11 + offset),
            .alt = pc::BiosKey::Extended(pc::scan::kAltF11 + offset)};
  }
  auto offset = static_cast<uint8_t>(number - 1);
  return {.plain = pc::BiosKey::Extended(pc::scan::kF1 + offset),
          .shift = pc::BiosKey::Extended(pc::scan::kShiftF1 + offset),
          .ctrl = pc::BiosKey::Extended(pc::scan::kCtrlF1 + offset),
          .alt = pc::BiosKey::Extended(pc::scan::kAltF1 + offset)};
}

// Indexed by NamedKey: the enhanced keyboard's codes. Shift+Enter, Shift+Esc and
// Shift+Backspace, and Ctrl+Esc, are the keys' own characters on the PC too.
inline constexpr std::array<ModifiedCodes, 26> kNamedKeyCodes = {{
    GreyKey(pc::scan::kUp, 141, 152),
    GreyKey(pc::scan::kDown, 145, 160),
    GreyKey(pc::scan::kLeft, pc::scan::kCtrlLeft, 155),
    GreyKey(pc::scan::kRight, pc::scan::kCtrlRight, 157),
    GreyKey(pc::scan::kHome, pc::scan::kCtrlHome, 151),
    GreyKey(pc::scan::kEnd, pc::scan::kCtrlEnd, 159),
    GreyKey(pc::scan::kPageUp, pc::scan::kCtrlPageUp, 153),
    GreyKey(pc::scan::kPageDown, pc::scan::kCtrlPageDown, 161),
    GreyKey(pc::scan::kInsert, 146, 162),
    GreyKey(pc::scan::kDelete, 147, 163),
    FunctionKeyCodes(1),
    FunctionKeyCodes(2),
    FunctionKeyCodes(3),
    FunctionKeyCodes(4),
    FunctionKeyCodes(5),
    FunctionKeyCodes(6),
    FunctionKeyCodes(7),
    FunctionKeyCodes(8),
    FunctionKeyCodes(9),
    FunctionKeyCodes(10),
    FunctionKeyCodes(11),
    FunctionKeyCodes(12),
    {.plain = pc::BiosKey::Char(pc::key::kTab),
     .shift = pc::BiosKey::Extended(pc::scan::kShiftTab),
     .ctrl = pc::BiosKey::Extended(148),
     .alt = pc::BiosKey::Extended(165)},
    {.plain = pc::BiosKey::Char(pc::key::kEnter),
     .shift = pc::BiosKey::Char(pc::key::kEnter),
     .ctrl = pc::BiosKey::Char(10),
     .alt = pc::BiosKey::Extended(28)},
    {.plain = pc::BiosKey::Char(pc::key::kEsc),
     .shift = pc::BiosKey::Char(pc::key::kEsc),
     .ctrl = pc::BiosKey::Char(pc::key::kEsc),
     .alt = pc::BiosKey::Extended(1)},
    {.plain = pc::BiosKey::Char(pc::key::kBackspace),
     .shift = pc::BiosKey::Char(pc::key::kBackspace),
     .ctrl = pc::BiosKey::Char(127),
     .alt = pc::BiosKey::Extended(14)},
}};
static_assert(kNamedKeyCodes.size() == kNamedKeyCount);

constexpr const ModifiedCodes& CodesOf(NamedKey key) {
  return kNamedKeyCodes[static_cast<size_t>(key)];
}

// Alt with a key that types a character gives the scan code of that key, counted along the rows
// of the US keyboard the PC's codes were made for.
struct KeyboardRow {
  std::string_view keys;
  uint8_t firstScanCode;
};

inline constexpr KeyboardRow kAltRows[] = {
    {"1234567890-=", pc::scan::kAlt1},
    {"qwertyuiop[]", 16},
    {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},
};

// What Shift makes of each key on that keyboard: with Alt held the BIOS looks no further than Alt,
// so Alt+Shift+1 is Alt+1.
inline constexpr std::string_view kShiftedKeys = "!@#$%^&*()_+{}:\"~|<>?";
inline constexpr std::string_view kUnshiftedKeys = "1234567890-=[];'`\\,./";
static_assert(kShiftedKeys.size() == kUnshiftedKeys.size());

constexpr std::optional<uint8_t> AltScanCode(char32_t character) {
  if (character >= 0x80) return std::nullopt;
  char ascii =
      static_cast<char>(character >= 'A' && character <= 'Z' ? character + 'a' - 'A' : character);
  if (size_t shifted = kShiftedKeys.find(ascii); shifted != std::string_view::npos) {
    ascii = kUnshiftedKeys[shifted];
  }
  for (const KeyboardRow& row : kAltRows) {
    size_t at = row.keys.find(ascii);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.firstScanCode + at);
  }
  return std::nullopt;
}

// Ctrl with a letter or one of [ \ ] types the control byte of that column of ASCII, as do Ctrl+6
// (30) and Ctrl+- (31), whose keys carry ^ and _. Ctrl+2, whose key carries @, would type NUL,
// which the PC's buffer cannot hold as a character: it is NUL and 3. Ctrl+Space is a space.
constexpr std::optional<pc::BiosKey> ControlCode(char32_t character) {
  if (character >= 'a' && character <= 'z') {
    return pc::BiosKey::Char(static_cast<uint8_t>(character - 'a' + 1));
  }
  if (character >= 'A' && character <= ']') {
    return pc::BiosKey::Char(static_cast<uint8_t>(character - 'A' + 1));
  }
  switch (character) {
    case '^':
    case '6':
      return pc::BiosKey::Char(30);
    case '_':
    case '-':
      return pc::BiosKey::Char(31);
    case '@':
    case '2':
      return pc::BiosKey::Extended(pc::scan::kCtrl2);
    case ' ':
      return pc::BiosKey::Char(' ');
    default:
      return std::nullopt;
  }
}

}  // namespace host::keys
