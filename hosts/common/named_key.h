#pragma once

#include <cstddef>
#include <cstdint>

namespace host::keys {

// The keys that have a name rather than a character of their own, the same for every host and
// for a command's terminal: each host turns what its platform reports into these, and each
// table indexed by them (the BIOS codes, a terminal's sequences) has one entry a key.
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

inline constexpr size_t kNamedKeyCount = static_cast<size_t>(NamedKey::kBackspace) + 1;

}  // namespace host::keys
