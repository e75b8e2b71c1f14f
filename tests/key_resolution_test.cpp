/*
 * Checks the translation of one key press with its modifiers into the code a PC BIOS would
 * deliver. A table pairs presses, as a host would describe them, with the expected code, and one
 * loop sends them through ResolveKey. The rows cover named keys, typed characters, the precedence
 * among modifiers, and presses that have no code and must be dropped.
 */
#include "hosts/common/key_resolution.h"

#include <gtest/gtest.h>

#include <optional>

namespace host::keys {
namespace {

using pc::BiosKey;

// Short form for a key that delivers a character. The number is a code page 437 byte, not a
// Unicode value: e acute is U+00E9 in the press but 130 here.
BiosKey C(uint8_t character) {
  return BiosKey::Char(character);
}
// Short form for a key that delivers a scan code in place of a character. The same number means
// different things in the two forms: C(27) would be the Esc character, X(27) is Alt+].
BiosKey X(uint8_t scanCode) {
  return BiosKey::Extended(scanCode);
}

// Keys as a host names them, as the window host will from SDL's key events.
TEST(KeyResolutionTest, GivesThePcsCodeForEachKeyAndModifiers) {
  struct Case {
    const char* key;
    // A press has either a named key or, with std::nullopt first, the character of the key without
    // its modifiers. The third value is the text the host reports for the press. It is 0 when the
    // host reports none, and the result then follows from the modifiers: 'a' with Shift gives 'A',
    // while '1' with '!' reported gives '!'.
    KeyPress press;
    // Empty when the press has no PC code and must be dropped, as with Ctrl+1.
    std::optional<BiosKey> code;
  };
  // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift: Up is 72 alone, 141 with
  // Ctrl+Shift and 152 with Alt+Ctrl. Shift leaves the grey keys' codes alone but moves F1 from 59
  // to 84. Caps Lock and Shift cancel out on a letter. Under Alt a shifted character counts as its
  // base key, so '!' gives the 120 of Alt+1.
  const Case cases[] = {
      {"Up", {NamedKey::kUp}, BiosKey::Extended(72)},
      {"F12", {NamedKey::kF12}, BiosKey::Extended(134)},
      {"Enter", {NamedKey::kEnter}, BiosKey::Char(13)},
      {"Shift+F1", {NamedKey::kF1, 0, 0, {.shift = true}}, BiosKey::Extended(84)},
      {"Alt+Ctrl+Shift+F1: Alt first",
       {NamedKey::kF1, 0, 0, {true, true, true}},
       BiosKey::Extended(104)},
      {"Alt+Ctrl+Up: Alt first", {NamedKey::kUp, 0, 0, {.alt = true, .ctrl = true}}, X(152)},
      {"Ctrl+Shift+Up: Ctrl before Shift",
       {NamedKey::kUp, 0, 0, {.shift = true, .ctrl = true}},
       X(141)},
      {"Shift+Up: a grey key's own code", {NamedKey::kUp, 0, 0, {.shift = true}}, X(72)},
      {"Shift+Delete", {NamedKey::kDelete, 0, 0, {.shift = true}}, X(83)},
      {"Shift+Tab", {NamedKey::kTab, 0, 0, {.shift = true}}, BiosKey::Extended(15)},
      {"Ctrl+Down", {NamedKey::kDown, 0, 0, {.ctrl = true}}, X(145)},
      {"Ctrl+Insert", {NamedKey::kInsert, 0, 0, {.ctrl = true}}, X(146)},
      {"Ctrl+Delete", {NamedKey::kDelete, 0, 0, {.ctrl = true}}, X(147)},
      {"Ctrl+Tab", {NamedKey::kTab, 0, 0, {.ctrl = true}}, X(148)},
      {"Alt+Home", {NamedKey::kHome, 0, 0, {.alt = true}}, X(151)},
      {"Alt+Page Up", {NamedKey::kPageUp, 0, 0, {.alt = true}}, X(153)},
      {"Alt+Left", {NamedKey::kLeft, 0, 0, {.alt = true}}, X(155)},
      {"Alt+Right", {NamedKey::kRight, 0, 0, {.alt = true}}, X(157)},
      {"Alt+End", {NamedKey::kEnd, 0, 0, {.alt = true}}, X(159)},
      {"Alt+Down", {NamedKey::kDown, 0, 0, {.alt = true}}, X(160)},
      {"Alt+Page Down", {NamedKey::kPageDown, 0, 0, {.alt = true}}, X(161)},
      {"Alt+Insert", {NamedKey::kInsert, 0, 0, {.alt = true}}, X(162)},
      {"Alt+Delete", {NamedKey::kDelete, 0, 0, {.alt = true}}, X(163)},
      {"Alt+Tab", {NamedKey::kTab, 0, 0, {.alt = true}}, X(165)},
      {"Shift+F11", {NamedKey::kF11, 0, 0, {.shift = true}}, X(135)},
      {"Shift+F12", {NamedKey::kF12, 0, 0, {.shift = true}}, X(136)},
      {"Ctrl+F11", {NamedKey::kF11, 0, 0, {.ctrl = true}}, X(137)},
      {"Ctrl+F12", {NamedKey::kF12, 0, 0, {.ctrl = true}}, X(138)},
      {"Alt+F11", {NamedKey::kF11, 0, 0, {.alt = true}}, X(139)},
      {"Alt+F12", {NamedKey::kF12, 0, 0, {.alt = true}}, X(140)},
      {"Alt+Esc", {NamedKey::kEscape, 0, 0, {.alt = true}}, X(1)},
      {"Alt+Backspace", {NamedKey::kBackspace, 0, 0, {.alt = true}}, X(14)},
      {"Alt+Enter", {NamedKey::kEnter, 0, 0, {.alt = true}}, X(28)},
      {"Ctrl+Enter: the character 10", {NamedKey::kEnter, 0, 0, {.ctrl = true}}, C(10)},
      {"Ctrl+Backspace: the character 127", {NamedKey::kBackspace, 0, 0, {.ctrl = true}}, C(127)},
      {"Shift+Enter", {NamedKey::kEnter, 0, 0, {.shift = true}}, C(13)},
      {"Alt+Shift+F1: Alt first", {NamedKey::kF1, 0, 0, {.shift = true, .alt = true}}, X(104)},
      {"Ctrl+Alt+Tab: Alt first", {NamedKey::kTab, 0, 0, {.alt = true, .ctrl = true}}, X(165)},
      {"a", {std::nullopt, 'a'}, BiosKey::Char('a')},
      {"Shift+a", {std::nullopt, 'a', 0, {.shift = true}}, BiosKey::Char('A')},
      {"Shift+a with Caps Lock",
       {std::nullopt, 'a', 0, {.shift = true, .capsLock = true}},
       BiosKey::Char('a')},
      {"Shift+1 typing what the host says",
       {std::nullopt, '1', '!', {.shift = true}},
       BiosKey::Char('!')},
      {"Alt+Q", {std::nullopt, 'q', 0, {.alt = true}}, BiosKey::Extended(16)},
      {"Alt+M", {std::nullopt, 'm', 0, {.alt = true}}, BiosKey::Extended(50)},
      {"Alt+=", {std::nullopt, '=', 0, {.alt = true}}, BiosKey::Extended(131)},
      {"Ctrl+Z", {std::nullopt, 'z', 0, {.ctrl = true}}, BiosKey::Char(26)},
      {"Ctrl+Alt+A: Alt first",
       {std::nullopt, 'a', 0, {.alt = true, .ctrl = true}},
       BiosKey::Extended(30)},
      {"Alt+[", {std::nullopt, '[', 0, {.alt = true}}, X(26)},
      // The menu and the quit dialog read an extended key as its scan code: Alt+] is their Esc,
      // as on the PC.
      {"Alt+]: NUL and 27", {std::nullopt, ']', 0, {.alt = true}}, X(27)},
      {"Alt+;", {std::nullopt, ';', 0, {.alt = true}}, X(39)},
      {"Alt+'", {std::nullopt, '\'', 0, {.alt = true}}, X(40)},
      {"Alt+`", {std::nullopt, '`', 0, {.alt = true}}, X(41)},
      {"Alt+\\", {std::nullopt, '\\', 0, {.alt = true}}, X(43)},
      {"Alt+,", {std::nullopt, ',', 0, {.alt = true}}, X(51)},
      {"Alt+.", {std::nullopt, '.', 0, {.alt = true}}, X(52)},
      {"Alt+/", {std::nullopt, '/', 0, {.alt = true}}, X(53)},
      {"Alt+! is Alt+1", {std::nullopt, '!', 0, {.shift = true, .alt = true}}, X(120)},
      {"Alt+Space is a space", {std::nullopt, ' ', 0, {.alt = true}}, C(' ')},
      {"Ctrl+2: NUL and 3", {std::nullopt, '2', 0, {.ctrl = true}}, X(3)},
      {"Ctrl+6", {std::nullopt, '6', 0, {.ctrl = true}}, C(30)},
      {"Ctrl+-", {std::nullopt, '-', 0, {.ctrl = true}}, C(31)},
      {"Ctrl+\\", {std::nullopt, '\\', 0, {.ctrl = true}}, C(28)},
      {"Ctrl+]", {std::nullopt, ']', 0, {.ctrl = true}}, C(29)},
      {"Ctrl+Space is a space", {std::nullopt, ' ', 0, {.ctrl = true}}, C(' ')},
      {"Ctrl+1: no code, dropped", {std::nullopt, '1', 0, {.ctrl = true}}, std::nullopt},
      {"Alt+e acute: no code, dropped", {std::nullopt, U'\u00e9', 0, {.alt = true}}, std::nullopt},
      {"e acute in code page 437", {std::nullopt, U'\u00e9'}, BiosKey::Char(130)},
      {"the euro sign: not in code page 437", {std::nullopt, U'\u20ac'}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both sides are optionals, so a dropped key matches nothing but an empty result, and a code
    // where none is expected fails. The label names the row, because the loop goes on after a
    // mismatch.
    EXPECT_EQ(ResolveKey(c.press), c.code) << c.key;
  }
}

}  // namespace
}  // namespace host::keys
