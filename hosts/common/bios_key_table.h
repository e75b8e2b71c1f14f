#pragma once

// The codes the PC's BIOS gives each key, alone and with Shift, Ctrl or Alt. Every host names its
// keys in these terms (a named key, or the character of a key, and the modifiers held) and
// key_resolution.h picks the PC's code from these tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/bios_key.h"

namespace host::keys {

// The keys that have a name rather than a character of their own.
enum class NamedKey : uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,  // F1-F12 in order
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kTab,
  kEnter,
  kEscape,
  kBackspace,
};

constexpr NamedKey FunctionKey(int number) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + number - 1);
}

// The PC's code for a key alone and with each modifier; an empty one means the PC has no code for
// that pair.
struct ModifiedCodes {
  pc::BiosKey plain;
  std::optional<pc::BiosKey> shift = std::nullopt;
  std::optional<pc::BiosKey> ctrl = std::nullopt;
  std::optional<pc::BiosKey> alt = std::nullopt;
};

// What a key gives when none of the modifiers held with it has a code: the key alone, as a PC
// program reading the key would at least see the key.
enum class WithoutACode { kTheKeyAlone, kNothing };
inline constexpr WithoutACode kModifiersWithoutACode = WithoutACode::kTheKeyAlone;

constexpr ModifiedCodes Extended(uint8_t scan, std::optional<uint8_t> ctrl = {}) {
  ModifiedCodes codes{.plain = pc::BiosKey::Extended(scan)};
  if (ctrl) codes.ctrl = pc::BiosKey::Extended(*ctrl);
  return codes;
}

constexpr ModifiedCodes FunctionKeyCodes(int number) {
  auto offset = static_cast<uint8_t>(number - 1);
  return {.plain = pc::BiosKey::Extended(pc::scan::kF1 + offset),
          .shift = pc::BiosKey::Extended(pc::scan::kShiftF1 + offset),
          .ctrl = pc::BiosKey::Extended(pc::scan::kCtrlF1 + offset),
          .alt = pc::BiosKey::Extended(pc::scan::kAltF1 + offset)};
}

// Indexed by NamedKey. The PC has no code for Shift, Ctrl or Alt with Up, Down, Insert or Delete,
// nor with F11 and F12.
inline constexpr std::array<ModifiedCodes, 26> kNamedKeyCodes = {{
    Extended(pc::scan::kUp),
    Extended(pc::scan::kDown),
    Extended(pc::scan::kLeft, pc::scan::kCtrlLeft),
    Extended(pc::scan::kRight, pc::scan::kCtrlRight),
    Extended(pc::scan::kHome, pc::scan::kCtrlHome),
    Extended(pc::scan::kEnd, pc::scan::kCtrlEnd),
    Extended(pc::scan::kPageUp, pc::scan::kCtrlPageUp),
    Extended(pc::scan::kPageDown, pc::scan::kCtrlPageDown),
    Extended(pc::scan::kInsert),
    Extended(pc::scan::kDelete),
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
    Extended(pc::scan::kF11),
    Extended(pc::scan::kF12),
    {.plain = pc::BiosKey::Char(pc::key::kTab),
     .shift = pc::BiosKey::Extended(pc::scan::kShiftTab)},
    {.plain = pc::BiosKey::Char(pc::key::kEnter)},
    {.plain = pc::BiosKey::Char(pc::key::kEsc)},
    {.plain = pc::BiosKey::Char(pc::key::kBackspace)},
}};
static_assert(kNamedKeyCodes.size() == static_cast<size_t>(NamedKey::kBackspace) + 1);

constexpr const ModifiedCodes& CodesOf(NamedKey key) {
  return kNamedKeyCodes[static_cast<size_t>(key)];
}

// Alt with a letter gives the scan code of the letter's key, counted along the keyboard's rows.
struct KeyboardRow {
  std::string_view keys;
  uint8_t firstScanCode;
};

inline constexpr KeyboardRow kAltRows[] = {
    {"1234567890-=", pc::scan::kAlt1},
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
};

constexpr std::optional<uint8_t> AltScanCode(char32_t character) {
  if (character >= 0x80) return std::nullopt;
  char ascii =
      static_cast<char>(character >= 'A' && character <= 'Z' ? character + 'a' - 'A' : character);
  for (const KeyboardRow& row : kAltRows) {
    size_t at = row.keys.find(ascii);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.firstScanCode + at);
  }
  return std::nullopt;
}

// Ctrl with a letter or one of @ [ \ ] ^ _ types the control byte of that column of ASCII; NUL
// (Ctrl+@) has no place in the PC's buffer as a character, so it is left out.
constexpr std::optional<uint8_t> ControlCode(char32_t character) {
  if (character >= 'a' && character <= 'z') return static_cast<uint8_t>(character - 'a' + 1);
  if (character >= 'A' && character <= '_') return static_cast<uint8_t>(character - 'A' + 1);
  return std::nullopt;
}

}  // namespace host::keys
