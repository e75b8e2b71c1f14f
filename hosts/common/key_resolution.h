#pragma once

// From a key as a host names it to the code the PC's BIOS puts in its buffer. The terminal host
// reads keys out of escape sequences and the window host gets them from SDL; both resolve them
// here, through the one table in bios_key_table.h.

#include <optional>

#include "hosts/common/bios_key_table.h"
#include "pc/bios_key.h"

namespace host::keys {

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool capsLock = false;
};

// One key pressed: a named key, or the key of a character.
struct KeyPress {
  std::optional<NamedKey> named;
  char32_t character = 0;  // the key's own character, when it has no name
  char32_t typed = 0;      // what it types with its modifiers, when the host knows (else 0)
  Modifiers modifiers{};
};

// The PC's code for the key, or nothing when the PC has none (a character that code page 437
// lacks, NUL, a modifier with a key that has no code with it).
std::optional<pc::BiosKey> ResolveKey(const KeyPress& press);

}  // namespace host::keys
