#include "hosts/terminal/terminal_keys.h"

#include <optional>

#include "hosts/terminal/control_sequence.h"
#include "hosts/terminal/key_sequence_tables.h"
#include "pc/utf8.h"

namespace host {

namespace {

using ecma48::kEsc;
using ecma48::Parameters;
using ecma48::Sequence;
using keys::KeyPress;
using keys::Modifiers;
using keys::NamedKey;
using Kind = InputUnit::Kind;

constexpr int kPasteStartNumber = 200;
constexpr int kModifyOtherKeysNumber = 27;
constexpr int kKittyReleaseEvent = 3;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// xterm's modifier parameter is 1 + a bit for each of Shift, Alt and Ctrl; kitty adds Super, Hyper
// and Meta, which the PC lacks and which are ignored, and the lock keys.
Modifiers ModifiersFromParameter(int parameter) {
  if (parameter < 1) return {};
  int bits = parameter - 1;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 64) != 0};
}

KeyPress Named(NamedKey key, Modifiers modifiers = {}) {
  return {key, 0, 0, modifiers};
}

InputUnit NeedsMore() {
  return {Kind::kNeedsMore};
}
InputUnit Nothing(size_t length) {
  return {Kind::kNothing, length};
}
InputUnit Key(size_t length, KeyPress press) {
  return {Kind::kKey, length, press};
}

InputUnit Mouse(size_t length, int column, int row) {
  if (column < 1 || row < 1) return Nothing(length);
  return {Kind::kMouse, length, {}, {column, row}};
}

// The modifiers of a key sequence, or nothing for a key's release, which the PC never sees.
std::optional<Modifiers> PressModifiers(const Parameters& parameters, size_t field = 1) {
  if (parameters.Get(field, 1) == kKittyReleaseEvent) return std::nullopt;
  return ModifiersFromParameter(parameters.Get(field));
}

InputUnit NamedKeyPress(size_t length, NamedKey key, std::optional<Modifiers> held) {
  if (!held) return Nothing(length);
  return Key(length, Named(key, *held));
}

// A key given by its code, as kitty's `CSI code u` and modifyOtherKeys give it.
InputUnit CodedKey(size_t length, int code, Modifiers held, char32_t typed = 0) {
  if (code < 0) return Nothing(length);
  auto codePoint = static_cast<char32_t>(code);
  if (auto named = keys::FindCodedKey(keys::kControlKeyCodes, codePoint)) {
    return Key(length, Named(*named, held));
  }
  if (auto named = keys::FindCodedKey(keys::kKittyNamedKeys, codePoint)) {
    return Key(length, Named(*named, held));
  }
  if (codePoint >= keys::kKittyKeypadFirst &&
      codePoint - keys::kKittyKeypadFirst < keys::kKittyKeypadCharacters.size()) {
    char typedByKeypad = keys::kKittyKeypadCharacters[codePoint - keys::kKittyKeypadFirst];
    if (typedByKeypad == 0) return Nothing(length);
    return Key(length, {std::nullopt, static_cast<char32_t>(typedByKeypad), 0, held});
  }
  if (codePoint < 0x20 || codePoint > kLastCodePoint) return Nothing(length);
  return Key(length, {std::nullopt, codePoint, typed >= 0x20 ? typed : 0, held});
}

// kitty: `CSI code[:shifted[:base]] [; mods[:event] [; text]] u`.
InputUnit KittyKey(size_t length, const Parameters& parameters) {
  std::optional<Modifiers> held = PressModifiers(parameters);
  if (!held) return Nothing(length);
  int code = parameters.Get(0);
  char32_t typed = 0;
  if (parameters.SubCount(2) == 1 && parameters.Get(2) > 0) {
    typed = static_cast<char32_t>(parameters.Get(2));
  } else if (held->shift && parameters.Get(0, 1) > 0) {
    typed = static_cast<char32_t>(parameters.Get(0, 1));
  }
  // With Ctrl or Alt the key's place on a US keyboard decides, as on the PC, whatever the layout.
  int base = parameters.Get(0, 2);
  if ((held->ctrl || held->alt) && code >= 0x80 && base > 0 && base < 0x80) code = base;
  return CodedKey(length, code, *held, typed);
}

// `CSI n ~`, with xterm's `; m` or rxvt's final '$' (Shift), '^' (Ctrl) and '@' (both).
InputUnit NumberedKeyPress(size_t length, const Parameters& parameters, char final) {
  std::optional<keys::NumberedKey> numbered = keys::FindNumberedKey(parameters.Get(0));
  if (!numbered) return Nothing(length);
  std::optional<Modifiers> held = PressModifiers(parameters);
  if (held) {
    held->shift |= numbered->shifted || final == '$' || final == '@';
    held->ctrl |= final == '^' || final == '@';
  }
  return NamedKeyPress(length, numbered->key, held);
}

InputUnit ControlSequenceMeaning(const Sequence& sequence) {
  const size_t length = sequence.length;
  const Parameters& parameters = sequence.parameters;
  const char final = sequence.final;
  if (parameters.Marker() == '<') {
    // SGR mouse: `CSI < button ; column ; row M`, or `m` for a release.
    if ((final == 'M' || final == 'm') && sequence.intermediates.empty() &&
        parameters.Count() == 3) {
      return Mouse(length, parameters.Get(1), parameters.Get(2));
    }
    return Nothing(length);
  }
  if (parameters.Marker() == '?' && final == 'c' && sequence.intermediates.empty()) {
    return {Kind::kDeviceAttributes, length};
  }
  if (parameters.Marker() == '?' && final == 'S' && sequence.intermediates.empty()) {
    // XTSMGRAPHICS: `CSI ? 2 ; 0 ; width ; height S`, item 2 (sixels) answered with success.
    if (parameters.Count() == 4 && parameters.Get(0) == 2 && parameters.Get(1) == 0 &&
        parameters.Get(2) > 0 && parameters.Get(3) > 0) {
      return {Kind::kSixelSize, length, {}, {}, PixelSize{parameters.Get(2), parameters.Get(3)}};
    }
    return Nothing(length);
  }
  // Every other private marker or intermediate byte is a reply of the terminal (modes, the kitty
  // flags).
  if (parameters.Marker() != 0 || !sequence.intermediates.empty()) return Nothing(length);

  switch (final) {
    case '~':
      if (parameters.Get(0) == kPasteStartNumber) return {Kind::kPasteStart, length};
      if (parameters.Get(0) == kModifyOtherKeysNumber && parameters.Count() >= 3) {
        return CodedKey(length, parameters.Get(2), ModifiersFromParameter(parameters.Get(1)));
      }
      return NumberedKeyPress(length, parameters, final);
    case '$':
    case '^':
    case '@':
      return NumberedKeyPress(length, parameters, final);
    case 'u':
      return KittyKey(length, parameters);
    case 'Z': {
      std::optional<Modifiers> held = PressModifiers(parameters);
      if (held) held->shift = true;
      return NamedKeyPress(length, NamedKey::kTab, held);
    }
    case 'M':
      // urxvt's mouse: `CSI button ; column ; row M`.
      if (parameters.Count() == 3) return Mouse(length, parameters.Get(1), parameters.Get(2));
      return Nothing(length);
    case 'R':
      // xterm's Shift/Ctrl/Alt+F3 `CSI 1 ; m R` is also a cursor position report for row 1; any
      // other row and column is a report, which this program never asks for anyway.
      if (parameters.Count() >= 2 &&
          !(parameters.Get(0) == 1 && parameters.Get(1) >= 2 && parameters.Get(1) <= 16)) {
        return Nothing(length);
      }
      break;
    default:
      break;
  }
  if (auto named = keys::FindLetterKey(keys::kLetterKeys, final)) {
    return NamedKeyPress(length, *named, PressModifiers(parameters));
  }
  if (auto arrow = keys::FindLetterKey(keys::kRxvtModifiedArrows, final)) {
    return Key(length, Named(*arrow, {.shift = true}));
  }
  return Nothing(length);
}

// The units of a scan that end before any meaning is read.
std::optional<InputUnit> Unfinished(const Sequence& sequence) {
  switch (sequence.status) {
    case Sequence::Status::kComplete:
      return std::nullopt;
    case Sequence::Status::kNeedsMore:
      return NeedsMore();
    case Sequence::Status::kOverlong:
      return InputUnit{Kind::kOverlong, sequence.length};
    case Sequence::Status::kMalformed:
    case Sequence::Status::kCutShort:
      break;
  }
  return Nothing(sequence.length);
}

// `ESC [` ... at the start of `bytes`.
InputUnit ReadControlSequence(std::string_view bytes) {
  const Sequence sequence = ecma48::ScanControlSequence(bytes);
  if (auto unfinished = Unfinished(sequence)) return *unfinished;
  const size_t length = sequence.length;
  const bool bare = length == 3;
  if (bare && sequence.final == 'M') {
    // X10 mouse: three raw bytes follow, button, column and row, each offset by 32.
    if (bytes.size() < length + 3) return NeedsMore();
    return Mouse(length + 3, static_cast<unsigned char>(bytes[length + 1]) - 32,
                 static_cast<unsigned char>(bytes[length + 2]) - 32);
  }
  if (bare && sequence.final == '[') {
    // The Linux console's and PuTTY's F1-F5: `ESC [ [ A` to `ESC [ [ E`.
    if (bytes.size() == length) return NeedsMore();
    char key = bytes[length];
    if (key >= 'A' && key <= 'E') return Key(length + 1, Named(keys::FunctionKey(key - 'A' + 1)));
    return Nothing(ecma48::IsFinalByte(key) ? length + 1 : length);
  }
  return ControlSequenceMeaning(sequence);
}

// `ESC O` and its final byte at the start of `bytes`.
InputUnit ReadSingleShift(std::string_view bytes) {
  const Sequence sequence = ecma48::ScanSingleShift(bytes);
  if (auto unfinished = Unfinished(sequence)) return *unfinished;
  const size_t length = sequence.length;
  const Parameters& parameters = sequence.parameters;
  Modifiers held =
      ModifiersFromParameter(parameters.Count() >= 2 ? parameters.Get(1) : parameters.Get(0));

  if (auto named = keys::FindLetterKey(keys::kLetterKeys, sequence.final)) {
    return Key(length, Named(*named, held));
  }
  if (auto arrow = keys::FindLetterKey(keys::kRxvtModifiedArrows, sequence.final)) {
    held.ctrl = true;
    return Key(length, Named(*arrow, held));
  }
  if (sequence.final == 'M') return Key(length, Named(NamedKey::kEnter, held));  // keypad Enter
  size_t keypad = keys::kKeypadFinals.find(sequence.final);
  if (keypad != std::string_view::npos) {
    return Key(length, {std::nullopt, static_cast<char32_t>(keys::kKeypadCharacters[keypad])});
  }
  return Nothing(length);
}

// `ESC ESC`: rxvt's and others' Alt with a key that is itself a sequence (`ESC ESC [ A`); else
// Alt+Esc, as Alt sends any other key.
InputUnit ReadEscapedSequence(std::string_view bytes, bool utf8) {
  if (bytes.size() == 2) return NeedsMore();
  if (bytes[2] != '[' && bytes[2] != 'O') return Key(2, Named(NamedKey::kEscape, {.alt = true}));
  InputUnit inner = ReadInputUnit(bytes.substr(1), utf8);
  switch (inner.kind) {
    case Kind::kNeedsMore:
      return inner;
    case Kind::kKey:
      inner.key.modifiers.alt = true;
      [[fallthrough]];
    case Kind::kNothing:
    case Kind::kOverlong:
      ++inner.length;
      return inner;
    default:
      // A mouse report or a paste has no Alt: the Esc key came before it.
      return Key(1, Named(NamedKey::kEscape));
  }
}

}  // namespace

InputUnit ReadTypedUnit(std::string_view bytes, bool utf8) {
  char byte = bytes[0];
  switch (byte) {
    // Enter sends CR; LF is Ctrl+J, code 10 on the PC.
    case '\r':
      return Key(1, Named(NamedKey::kEnter));
    case '\b':
    case '\x7f':
      return Key(1, Named(NamedKey::kBackspace));
    case '\t':
      return Key(1, Named(NamedKey::kTab));
    default:
      break;
  }
  if (byte >= 0 && byte < 0x20) {
    // Ctrl with the key of the byte's ASCII column, so that Alt can still be added to it; NUL is
    // Ctrl+@, which is Ctrl+2 on the PC.
    KeyPress press{std::nullopt, static_cast<char32_t>(byte + 0x40)};
    press.modifiers.ctrl = true;
    return Key(1, press);
  }
  if (!utf8) return Key(1, {std::nullopt, static_cast<unsigned char>(byte)});
  const pc::Utf8Read read = pc::ReadUtf8(bytes);
  switch (read.status) {
    case pc::Utf8Read::Status::kNeedsMore:
      return NeedsMore();
    case pc::Utf8Read::Status::kInvalid:
      return Nothing(read.length);
    case pc::Utf8Read::Status::kComplete:
      break;
  }
  return Key(read.length, {std::nullopt, read.codePoint});
}

InputUnit ReadInputUnit(std::string_view bytes, bool utf8) {
  if (bytes[0] != kEsc) return ReadTypedUnit(bytes, utf8);
  if (bytes.size() == 1) return NeedsMore();
  const char introducer = bytes[1];
  if (introducer == '[') return ReadControlSequence(bytes);
  if (introducer == 'O') return ReadSingleShift(bytes);
  if (introducer == kEsc) return ReadEscapedSequence(bytes, utf8);
  if (ecma48::OpensString(introducer)) {
    // Kept while nothing follows: on its own it was Alt with that key (see InputDecoder::Timeout).
    if (bytes.size() == 2) return NeedsMore();
    return {Kind::kString, 2};
  }
  // Alt with a key that types a byte or a character.
  InputUnit inner = ReadTypedUnit(bytes.substr(1), utf8);
  if (inner.kind == Kind::kNeedsMore) return inner;
  if (inner.kind != Kind::kKey) return Key(1, Named(NamedKey::kEscape));
  inner.key.modifiers.alt = true;
  ++inner.length;
  return inner;
}

}  // namespace host
