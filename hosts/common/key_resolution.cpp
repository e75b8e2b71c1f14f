#include "hosts/common/key_resolution.h"

#include "pc/code_page_437.h"

namespace host::keys {

namespace {

bool AnyHeld(const Modifiers& held) {
  return held.shift || held.alt || held.ctrl;
}

std::optional<pc::BiosKey> WithoutItsCode(pc::BiosKey alone) {
  if constexpr (kModifiersWithoutACode == WithoutACode::kTheKeyAlone) return alone;
  return std::nullopt;
}

std::optional<pc::BiosKey> ResolveNamed(NamedKey key, const Modifiers& held) {
  const ModifiedCodes& codes = CodesOf(key);
  // The BIOS looks at Alt before Ctrl before Shift; one it has no code for gives way to the next.
  if (held.alt && codes.alt) return codes.alt;
  if (held.ctrl && codes.ctrl) return codes.ctrl;
  if (held.shift && codes.shift) return codes.shift;
  if (!AnyHeld(held)) return codes.plain;
  return WithoutItsCode(codes.plain);
}

// The character a key types by itself, or with Shift and Caps Lock when the host did not say.
char32_t TypedCharacter(const KeyPress& press) {
  if (press.typed != 0) return press.typed;
  char32_t character = press.character;
  if (character >= 'a' && character <= 'z' && press.modifiers.shift != press.modifiers.capsLock) {
    character -= 'a' - 'A';
  }
  return character;
}

std::optional<pc::BiosKey> ResolveCharacter(const KeyPress& press) {
  const Modifiers& held = press.modifiers;
  if (held.alt) {
    if (auto scan = AltScanCode(press.character)) return pc::BiosKey::Extended(*scan);
  }
  if (held.ctrl) {
    if (auto code = ControlCode(press.character)) return pc::BiosKey::Char(*code);
  }
  std::optional<uint8_t> code = pc::UnicodeToCp437(TypedCharacter(press));
  if (!code || *code == 0) return std::nullopt;
  // Shift has made its character already; only Alt or Ctrl can be left without a code.
  if (held.alt || held.ctrl) return WithoutItsCode(pc::BiosKey::Char(*code));
  return pc::BiosKey::Char(*code);
}

}  // namespace

std::optional<pc::BiosKey> ResolveKey(const KeyPress& press) {
  if (press.named) return ResolveNamed(*press.named, press.modifiers);
  return ResolveCharacter(press);
}

}  // namespace host::keys
