#include "companions/reader/reader_keys.h"

#include <array>

#include "pc/bios_key.h"

namespace reader {

namespace {

struct KeyBinding {
  pc::BiosKey key;
  ReaderAction action;
};

using pc::BiosKey;

// Unlike the menu, the reader tells a typed character from an extended key with the same code,
// so "H" is a letter here and not Up.
constexpr std::array<KeyBinding, 9> kKeyBindings = {{
    {BiosKey::Extended(pc::scan::kUp), ReaderAction::kLineUp},
    {BiosKey::Extended(pc::scan::kDown), ReaderAction::kLineDown},
    {BiosKey::Extended(pc::scan::kPageUp), ReaderAction::kPageUp},
    {BiosKey::Extended(pc::scan::kPageDown), ReaderAction::kPageDown},
    {BiosKey::Extended(pc::scan::kHome), ReaderAction::kTop},
    {BiosKey::Extended(pc::scan::kEnd), ReaderAction::kBottom},
    {BiosKey::Char(pc::key::kEsc), ReaderAction::kLeave},
    {BiosKey::Char('q'), ReaderAction::kLeave},
    {BiosKey::Char('Q'), ReaderAction::kLeave},
}};

std::optional<BiosKey> KeyOf(std::string_view keyRead) {
  if (keyRead.size() == 1) return BiosKey::Char(static_cast<uint8_t>(keyRead[0]));
  if (keyRead.size() == 2 && keyRead[0] == '\0') {
    return BiosKey::Extended(static_cast<uint8_t>(keyRead[1]));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReaderAction> ActionOfKey(std::string_view keyRead) {
  const std::optional<BiosKey> key = KeyOf(keyRead);
  if (!key) return std::nullopt;
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.key == *key) return binding.action;
  }
  return std::nullopt;
}

}  // namespace reader
