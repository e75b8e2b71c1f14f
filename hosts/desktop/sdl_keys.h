#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/desktop/child_screen.h"
#include "pc/bios_key.h"

namespace host {

// The PC's code for a key pressed in the window, or nothing when the key's character comes as
// typed text instead (a character key without Ctrl or Alt) or the PC has no code for it (a
// modifier alone).
std::optional<pc::BiosKey> KeyFromSdl(SDL_Scancode scancode, uint16_t modifiers);

// A key pressed in the window as a child's terminal takes it: a named key, or a character key
// with Ctrl or Alt (the layout's character, else a US keyboard's), with its modifiers.
struct ChildKeyPress {
  std::optional<keys::NamedKey> key;
  char32_t character = 0;  // when `key` is empty
  KeyModifiers modifiers{};
  friend bool operator==(const ChildKeyPress&, const ChildKeyPress&) = default;
};

// Nothing for a key whose character comes as text (without Ctrl or Alt) or a modifier alone.
std::optional<ChildKeyPress> ChildKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode,
                                             uint16_t modifiers);

// Alt+Enter, the one key the program never sees: it switches the window to full screen and back.
bool TogglesFullScreen(SDL_Scancode scancode, uint16_t modifiers);

// The characters of typed text (UTF-8, as SDL's text input gives it) in code page 437; those the
// code page lacks are dropped.
std::vector<pc::BiosKey> KeysFromText(std::string_view utf8);

// The characters of typed text as Unicode, for a child's terminal; broken sequences are dropped.
std::vector<char32_t> CharactersFromText(std::string_view utf8);

}  // namespace host
