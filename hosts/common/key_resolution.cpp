#include "hosts/common/key_resolution.h"

#include "pc/code_page_437.h"

namespace host::keys {

namespace {

std::optional<pc::BiosKey> WithoutItsCode(pc::BiosKey alone) {
  if constexpr (kModifiersWithoutACode == WithoutACode::kTheKeyAlone) return alone;
  return std::nullopt;
}

// The BIOS looks at Alt, then Ctrl, then Shift, and the first of them held decides alone: a key it
// has no code for with that modifier gives no code at all.
std::optional<pc::BiosKey> ResolveNamed(NamedKey key, const Modifiers& held) {
  const ModifiedCodes& codes = CodesOf(key);
  std::optional<pc::BiosKey> code = codes.plain;
  if (held.alt) {
    code = codes.alt;
  } else if (held.ctrl) {
    code = codes.ctrl;
  } else if (held.shift) {
    code = codes.shift;
  }
  return code ? code : WithoutItsCode(codes.plain);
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
  // The code page's character the key types; 0, which no key types, stands for none (a plain
  // byte rather than an optional, which g++ 12 at -O2 takes for read uninitialised).
  const uint8_t typed = pc::UnicodeToCp437(TypedCharacter(press)).value_or(0);
  // Shift has made its character already; Alt or Ctrl decide by the key's place instead.
  if (held.alt) {
    if (auto scan = AltScanCode(press.character)) return pc::BiosKey::Extended(*scan);
    if (press.character == ' ') return pc::BiosKey::Char(' ');
  } else if (held.ctrl) {
    if (auto code = ControlCode(press.character)) return code;
  } else {
    if (typed != 0) return pc::BiosKey::Char(typed);
    return std::nullopt;
  }
  if (typed == 0) return std::nullopt;
  return WithoutItsCode(pc::BiosKey::Char(typed));
}

}  // namespace

std::optional<pc::BiosKey> ResolveKey(const KeyPress& press) {
  if (press.named) return ResolveNamed(*press.named, press.modifiers);
  return ResolveCharacter(press);
}

}  // namespace host::keys
