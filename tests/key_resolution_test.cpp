#include "hosts/common/key_resolution.h"

#include <gtest/gtest.h>

#include <optional>

namespace host::keys {
namespace {

using pc::BiosKey;

// Keys as a host names them, as the window host will from SDL's key events.
TEST(KeyResolutionTest, GivesThePcsCodeForEachKeyAndModifiers) {
  struct Case {
    const char* key;
    KeyPress press;
    std::optional<BiosKey> code;
  };
  const Case cases[] = {
      {"Up", {NamedKey::kUp}, BiosKey::Extended(72)},
      {"F12", {NamedKey::kF12}, BiosKey::Extended(134)},
      {"Enter", {NamedKey::kEnter}, BiosKey::Char(13)},
      {"Shift+F1", {NamedKey::kF1, 0, 0, {.shift = true}}, BiosKey::Extended(84)},
      {"Alt+Ctrl+Shift+F1: Alt first",
       {NamedKey::kF1, 0, 0, {true, true, true}},
       BiosKey::Extended(104)},
      {"Alt+Ctrl+Left: Ctrl where Alt has no code",
       {NamedKey::kLeft, 0, 0, {.alt = true, .ctrl = true}},
       BiosKey::Extended(115)},
      {"Shift+Tab", {NamedKey::kTab, 0, 0, {.shift = true}}, BiosKey::Extended(15)},
      {"Ctrl+Up: no code, the key alone",
       {NamedKey::kUp, 0, 0, {.ctrl = true}},
       BiosKey::Extended(72)},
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
      {"e acute in code page 437", {std::nullopt, U'\u00e9'}, BiosKey::Char(130)},
      {"the euro sign: not in code page 437", {std::nullopt, U'\u20ac'}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveKey(c.press), c.code) << c.key;
  }
}

}  // namespace
}  // namespace host::keys
