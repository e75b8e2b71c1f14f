#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios_key.h"

namespace host {

// A key press as the page's `keydown` gives it: `code` names the key's place (US layout), `key`
// what it means in the person's layout ("a", "Ä", "ArrowUp", "Dead").
struct BrowserKey {
  std::string_view code;
  std::string_view key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;  // AltGr held: `key` is the character it types
  bool capsLock = false;
};

// The PC's code for the key, or nothing: a key the table does not know, one that types no
// character of code page 437, dead keys and composition (their text comes through the page's
// text input), and the system's own shortcuts (with Meta).
std::optional<pc::BiosKey> KeyFromBrowser(const BrowserKey& press);

// The keys typed as text (a hidden input's `beforeinput` or `compositionend`), through code page
// 437; characters it lacks are dropped.
std::vector<pc::BiosKey> KeysFromBrowserText(std::string_view utf8);

}  // namespace host
