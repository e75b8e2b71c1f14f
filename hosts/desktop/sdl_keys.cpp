/*
 * Turns SDL key events and typed text into the key codes of the PC and into key presses for a
 * child's terminal. A press is looked up by its place on the keyboard first, as a named key;
 * failing that, it counts as a character key only while Ctrl or Alt is held. Other characters are
 * left to SDL's text input, which the two text functions decode, so one keystroke is not delivered
 * twice. Nothing is kept between calls: each answer depends on the arguments and the constant
 * tables alone.
 */
#include "hosts/desktop/sdl_keys.h"

#include <algorithm>
#include <utility>

#include "hosts/common/key_resolution.h"
#include "pc/code_page_437.h"
#include "pc/utf8.h"

namespace host {

namespace {

using keys::NamedKey;

struct ScancodeName {
  SDL_Scancode scancode;
  NamedKey key;
};

// Keys known by their place, whatever the layout. The keypad's own keys are here with Num Lock
// off; with it on they type digits, which come as text.
constexpr ScancodeName kNamedScancodes[] = {
    {SDL_SCANCODE_UP, NamedKey::kUp},
    {SDL_SCANCODE_DOWN, NamedKey::kDown},
    {SDL_SCANCODE_LEFT, NamedKey::kLeft},
    {SDL_SCANCODE_RIGHT, NamedKey::kRight},
    {SDL_SCANCODE_HOME, NamedKey::kHome},
    {SDL_SCANCODE_END, NamedKey::kEnd},
    {SDL_SCANCODE_PAGEUP, NamedKey::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, NamedKey::kPageDown},
    {SDL_SCANCODE_INSERT, NamedKey::kInsert},
    {SDL_SCANCODE_DELETE, NamedKey::kDelete},
    {SDL_SCANCODE_F1, NamedKey::kF1},
    {SDL_SCANCODE_F2, NamedKey::kF2},
    {SDL_SCANCODE_F3, NamedKey::kF3},
    {SDL_SCANCODE_F4, NamedKey::kF4},
    {SDL_SCANCODE_F5, NamedKey::kF5},
    {SDL_SCANCODE_F6, NamedKey::kF6},
    {SDL_SCANCODE_F7, NamedKey::kF7},
    {SDL_SCANCODE_F8, NamedKey::kF8},
    {SDL_SCANCODE_F9, NamedKey::kF9},
    {SDL_SCANCODE_F10, NamedKey::kF10},
    {SDL_SCANCODE_F11, NamedKey::kF11},
    {SDL_SCANCODE_F12, NamedKey::kF12},
    {SDL_SCANCODE_TAB, NamedKey::kTab},
    {SDL_SCANCODE_RETURN, NamedKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, NamedKey::kEnter},
    {SDL_SCANCODE_ESCAPE, NamedKey::kEscape},
    {SDL_SCANCODE_BACKSPACE, NamedKey::kBackspace},
};

// Consulted only while Num Lock is off. With it on, these keys are in neither table of names nor
// among the US characters, so even with Ctrl or Alt they give nothing here.
constexpr ScancodeName kKeypadWithoutNumLock[] = {
    {SDL_SCANCODE_KP_8, NamedKey::kUp},     {SDL_SCANCODE_KP_2, NamedKey::kDown},
    {SDL_SCANCODE_KP_4, NamedKey::kLeft},   {SDL_SCANCODE_KP_6, NamedKey::kRight},
    {SDL_SCANCODE_KP_7, NamedKey::kHome},   {SDL_SCANCODE_KP_1, NamedKey::kEnd},
    {SDL_SCANCODE_KP_9, NamedKey::kPageUp}, {SDL_SCANCODE_KP_3, NamedKey::kPageDown},
    {SDL_SCANCODE_KP_0, NamedKey::kInsert}, {SDL_SCANCODE_KP_PERIOD, NamedKey::kDelete},
};

// The character of each key of a US keyboard, which decides what Ctrl or Alt with it give, as
// on the PC, whatever the layout.
struct ScancodeCharacter {
  SDL_Scancode scancode;
  char character;
};

// Unshifted characters only, since Shift travels separately in the modifiers. Letters are missing
// because UsCharacterOf computes them.
constexpr ScancodeCharacter kUsCharacters[] = {
    {SDL_SCANCODE_1, '1'},           {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},           {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},           {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},           {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},           {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_MINUS, '-'},       {SDL_SCANCODE_EQUALS, '='},
    {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_RIGHTBRACKET, ']'},
    {SDL_SCANCODE_BACKSLASH, '\\'},  {SDL_SCANCODE_SEMICOLON, ';'},
    {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
    {SDL_SCANCODE_COMMA, ','},       {SDL_SCANCODE_PERIOD, '.'},
    {SDL_SCANCODE_SLASH, '/'},       {SDL_SCANCODE_SPACE, ' '},
};

std::optional<NamedKey> NameOf(SDL_Scancode scancode, uint16_t modifiers) {
  for (const ScancodeName& entry : kNamedScancodes) {
    if (entry.scancode == scancode) return entry.key;
  }
  if ((modifiers & KMOD_NUM) == 0) {
    for (const ScancodeName& entry : kKeypadWithoutNumLock) {
      if (entry.scancode == scancode) return entry.key;
    }
  }
  return std::nullopt;
}

std::optional<char> UsCharacterOf(SDL_Scancode scancode) {
  // SDL numbers the letter scancodes in alphabetical order without gaps, so C, two after A, gives
  // 'a' + 2 = 'c'. The digits need the table, as SDL puts 0 after 9.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  for (const ScancodeCharacter& entry : kUsCharacters) {
    if (entry.scancode == scancode) return entry.character;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ChildKeyPress> ChildKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode,
                                             uint16_t modifiers) {
  const KeyModifiers held{.shift = (modifiers & KMOD_SHIFT) != 0,
                          .ctrl = (modifiers & KMOD_CTRL) != 0,
                          .alt = (modifiers & KMOD_ALT) != 0};
  // Named keys must be tried before the test for Ctrl and Alt below, because an arrow or Enter
  // produces no text and would otherwise be lost when pressed alone.
  if (std::optional<NamedKey> named = NameOf(scancode, modifiers)) {
    return ChildKeyPress{.key = named, .character = 0, .modifiers = held};
  }
  if (!held.alt && !held.ctrl) return std::nullopt;
  char32_t character = 0;
  // Printable ASCII from the layout wins: on a French keyboard the key at the US Q place gives
  // 'a'. A Cyrillic layout's keycode lies above this range, so Ctrl with that key falls back on
  // the US character and still works as a shortcut.
  if (keycode >= ' ' && keycode < 0x7F) {
    character = static_cast<char32_t>(keycode);
  } else if (std::optional<char> us = UsCharacterOf(scancode)) {
    character = static_cast<char32_t>(*us);
  } else {
    return std::nullopt;
  }
  return ChildKeyPress{.key = std::nullopt, .character = character, .modifiers = held};
}

std::optional<pc::BiosKey> KeyFromSdl(SDL_Scancode scancode, uint16_t modifiers) {
  const keys::Modifiers held{.shift = (modifiers & KMOD_SHIFT) != 0,
                             .alt = (modifiers & KMOD_ALT) != 0,
                             .ctrl = (modifiers & KMOD_CTRL) != 0,
                             .capsLock = (modifiers & KMOD_CAPS) != 0};
  if (std::optional<NamedKey> named = NameOf(scancode, modifiers)) {
    return keys::ResolveKey({.named = named, .character = 0, .typed = 0, .modifiers = held});
  }
  // Without Ctrl or Alt a character key's character comes as text, in the person's layout.
  if (!held.alt && !held.ctrl) return std::nullopt;
  // Unlike ChildKeyFromSdl, the layout is not asked: the same French key gives 'q' here.
  if (std::optional<char> character = UsCharacterOf(scancode)) {
    return keys::ResolveKey({.named = std::nullopt,
                             .character = static_cast<char32_t>(*character),
                             .typed = 0,
                             .modifiers = held});
  }
  return std::nullopt;
}

bool TogglesFullScreen(SDL_Scancode scancode, uint16_t modifiers) {
  // KeyFromSdl knows Enter with Alt as a named key too, so a caller has to ask this first to keep
  // the press from the program.
  return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
         (modifiers & KMOD_ALT) != 0;
}

std::vector<pc::BiosKey> KeysFromText(std::string_view utf8) {
  std::vector<pc::BiosKey> keys;
  while (!utf8.empty()) {
    const pc::Utf8Read read = pc::ReadUtf8(utf8);
    if (read.status == pc::Utf8Read::Status::kComplete) {
      std::optional<uint8_t> code = pc::UnicodeToCp437(read.codePoint);
      // Code 0 is dropped along with unmapped characters, since on the PC a zero character byte
      // marks a key without a character.
      if (code && *code != 0) keys.push_back(pc::BiosKey::Char(*code));
    }
    // At least one byte goes each round, so a read that reports length 0 cannot keep the loop
    // running for ever.
    utf8.remove_prefix(std::max<size_t>(1, read.length));
  }
  return keys;
}

std::vector<char32_t> CharactersFromText(std::string_view utf8) {
  std::vector<char32_t> characters;
  while (!utf8.empty()) {
    const pc::Utf8Read read = pc::ReadUtf8(utf8);
    // U+0000 is kept here, unlike in KeysFromText.
    if (read.status == pc::Utf8Read::Status::kComplete) characters.push_back(read.codePoint);
    utf8.remove_prefix(std::max<size_t>(1, read.length));
  }
  return characters;
}

}  // namespace host
