/*
 * Checks how a browser's key press, and text that arrives without one, become the PC's BIOS keys.
 * The first test runs a table of presses through KeyFromBrowser, which answers one key or none.
 * The second gives UTF-8 strings to KeysFromBrowserText, which answers a list of keys and may
 * leave it empty. Both expect characters as code page 437 bytes, and what that page lacks yields
 * no key.
 */
#include "hosts/browser/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace host {
namespace {

using pc::BiosKey;

// One press and its answer. The rows set `code`, the key's place, apart from `key`, what the
// layout makes of it, because different presses are decided by different ones.
struct KeyCase {
  const char* says;
  // Fields a row leaves out keep their defaults, so a row names just the modifiers that matter to
  // it.
  BrowserKey press;
  // Empty means the press must give no key at all, which differs from a key with code 0.
  std::optional<BiosKey> expected;
};

// With Ctrl, `code` decides for letters: KeyZ that types "y" must give 26, Z's place in the
// alphabet, not Y's 25. Without Ctrl the same press gives 'y'.
const KeyCase kKeyCases[] = {
    {"Up is the PC's Up", {.code = "ArrowUp", .key = "ArrowUp"}, BiosKey::Extended(72)},
    {"Ctrl+Up has a code of its own",
     {.code = "ArrowUp", .key = "ArrowUp", .ctrl = true},
     BiosKey::Extended(141)},
    {"F1 reaches the program", {.code = "F1", .key = "F1"}, BiosKey::Extended(59)},
    {"F5 too, not the browser's reload", {.code = "F5", .key = "F5"}, BiosKey::Extended(63)},
    {"Tab is the PC's Tab", {.code = "Tab", .key = "Tab"}, BiosKey::Char(9)},
    {"Shift+Tab is the back tab",
     {.code = "Tab", .key = "Tab", .shift = true},
     BiosKey::Extended(15)},
    {"Ctrl+R is a control code, not a reload",
     {.code = "KeyR", .key = "r", .ctrl = true},
     BiosKey::Char(0x12)},
    {"Alt+X gives its scan code", {.code = "KeyX", .key = "x", .alt = true}, BiosKey::Extended(45)},
    {"a letter types what the layout gives", {.code = "KeyZ", .key = "y"}, BiosKey::Char('y')},
    {"Shift's capital comes from the key",
     {.code = "KeyA", .key = "A", .shift = true},
     BiosKey::Char('A')},
    {"Ctrl with a letter goes by the key's place on a US keyboard",
     {.code = "KeyZ", .key = "y", .ctrl = true},
     BiosKey::Char(26)},
    {"a character of code page 437 from another layout",
     {.code = "Quote", .key = "\xC3\x84"},
     BiosKey::Char(0x8E)},
    {"Enter", {.code = "Enter", .key = "Enter"}, BiosKey::Char(13)},
    {"the keypad's Enter", {.code = "NumpadEnter", .key = "Enter"}, BiosKey::Char(13)},
    {"Esc", {.code = "Escape", .key = "Escape"}, BiosKey::Char(27)},
    {"Alt+Esc is the enhanced keyboard's key, never Esc",
     {.code = "Escape", .key = "Escape", .alt = true},
     BiosKey::Extended(1)},
    {"the keypad with Num Lock on types its digit",
     {.code = "Numpad8", .key = "8"},
     BiosKey::Char('8')},
    {"the keypad with Num Lock off is its arrow",
     {.code = "Numpad8", .key = "ArrowUp"},
     BiosKey::Extended(72)},
    {"the keypad's plus", {.code = "NumpadAdd", .key = "+"}, BiosKey::Char('+')},
    // The keypad's operators have no place on the US keyboard's map: their characters decide.
    {"the keypad's plus with Alt is Alt and plus",
     {.code = "NumpadAdd", .key = "+", .alt = true},
     BiosKey::Extended(0x83)},
    {"the keypad's minus with Ctrl is Ctrl and minus",
     {.code = "NumpadSubtract", .key = "-", .ctrl = true},
     BiosKey::Char(0x1F)},
    {"AltGr's character is what was meant",
     {.code = "KeyQ", .key = "@", .ctrl = true, .alt = true, .altGraph = true},
     BiosKey::Char('@')},
    {"a dead key types nothing by itself", {.code = "BracketLeft", .key = "Dead"}, std::nullopt},
    {"a phone keyboard's unidentified key comes as text instead",
     {.code = "", .key = "Unidentified"},
     std::nullopt},
    {"Shift alone is no key", {.code = "ShiftLeft", .key = "Shift", .shift = true}, std::nullopt},
    {"the system's shortcuts stay the system's",
     {.code = "KeyR", .key = "r", .meta = true},
     std::nullopt},
    {"a character code page 437 lacks", {.code = "KeyE", .key = "\xE2\x82\xAC"}, std::nullopt},
    {"a key the table does not know",
     {.code = "AudioVolumeUp", .key = "AudioVolumeUp"},
     std::nullopt},
};

TEST(BrowserKeysTest, KeysComeAsThePcsKeyboardGaveThem) {
  for (const KeyCase& row : kKeyCases) {
    // EXPECT lets the loop go on after a mismatch, and `says` tells which row failed.
    EXPECT_EQ(KeyFromBrowser(row.press), row.expected) << row.says;
  }
}

TEST(BrowserKeysTest, TextComesThroughCodePage437) {
  // Three bytes make two keys: C3 A9 is one UTF-8 character, é, which is 0x82 in code page 437.
  EXPECT_EQ(KeysFromBrowserText("e\xC3\xA9"),
            (std::vector<BiosKey>{BiosKey::Char('e'), BiosKey::Char(0x82)}));
  // What code page 437 lacks is dropped; a phone's line break is Enter.
  EXPECT_EQ(KeysFromBrowserText("\xE2\x82\xAC\n"), (std::vector<BiosKey>{BiosKey::Char(13)}));
  // The byte FF never occurs in UTF-8, so it must give nothing rather than character 0xFF.
  EXPECT_TRUE(KeysFromBrowserText("\xFF").empty());
}

}  // namespace
}  // namespace host
