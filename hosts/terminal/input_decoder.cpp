#include "hosts/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "hosts/terminal/key_tables.h"
#include "pc/code_page_437.h"

namespace host {

namespace {

using keys::NamedKey;

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
// CAN and SUB cancel a sequence in the middle, in ECMA-48 and on every DEC terminal.
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';

// Longer than any key, mouse report or reply a terminal sends; a longer sequence is noise, and its
// tail is dropped without being kept, so a stream of noise costs no memory.
constexpr size_t kMaxSequenceLength = 128;

constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr int kPasteStartNumber = 200;
constexpr int kModifyOtherKeysNumber = 27;
constexpr int kKittyReleaseEvent = 3;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool capsLock = false;
};

// xterm's modifier parameter is 1 + a bit for each of Shift, Alt and Ctrl; kitty adds Super, Hyper
// and Meta, which the PC lacks and which are ignored, and the lock keys.
Modifiers ModifiersFromParameter(int parameter) {
  if (parameter < 1) return {};
  int bits = parameter - 1;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 64) != 0};
}

// One key as the terminal named it, before the PC's code for it is chosen.
struct KeyPress {
  std::optional<NamedKey> named;
  char32_t character = 0;  // the key's own character, when it has no name
  char32_t typed = 0;      // what it types with its modifiers, when the terminal says so
  Modifiers modifiers{};
};

KeyPress Named(NamedKey key, Modifiers modifiers = {}) {
  return {key, 0, 0, modifiers};
}

std::optional<pc::BiosKey> ResolveNamed(NamedKey key, Modifiers held) {
  const keys::ModifiedCodes& codes = keys::CodesOf(key);
  // The BIOS looks at Alt before Ctrl before Shift; one it has no code for gives way to the next.
  if (held.alt && codes.alt != 0) return pc::BiosKey::Extended(codes.alt);
  if (held.ctrl && codes.ctrl != 0) return pc::BiosKey::Extended(codes.ctrl);
  if (held.shift && codes.shift != 0) return pc::BiosKey::Extended(codes.shift);
  return codes.plain;
}

std::optional<pc::BiosKey> ResolveCharacter(const KeyPress& press) {
  const Modifiers& held = press.modifiers;
  if (held.alt) {
    if (auto scan = keys::AltScanCode(press.character)) return pc::BiosKey::Extended(*scan);
  }
  if (held.ctrl) {
    if (auto code = keys::ControlCode(press.character)) return pc::BiosKey::Char(*code);
  }
  char32_t character = press.typed;
  if (character == 0) {
    character = press.character;
    if (character >= 'a' && character <= 'z' && held.shift != held.capsLock) {
      character -= 'a' - 'A';
    }
  }
  std::optional<uint8_t> code = pc::UnicodeToCp437(character);
  if (!code || *code == 0) return std::nullopt;
  return pc::BiosKey::Char(*code);
}

std::optional<pc::BiosKey> Resolve(const KeyPress& press) {
  if (press.named) return ResolveNamed(*press.named, press.modifiers);
  return ResolveCharacter(press);
}

// What one unit of input (a byte, a character, a sequence) means, and how many bytes it takes.
struct Decoded {
  enum class Kind {
    kNeedsMore,  // cut short by the end of what came so far
    kKey,
    kMouse,
    kNothing,     // dropped: unknown, a reply, a release, a character the PC lacks
    kPasteStart,  // `CSI 200 ~`
    kString,      // the opening of an OSC, DCS, APC, PM or SOS string
    kOverlong,    // the first kMaxSequenceLength bytes of a control sequence with no end in sight
  };
  Kind kind = Kind::kNothing;
  size_t length = 0;
  KeyPress key{};
  MouseReport mouse{};
};

Decoded NeedsMore() {
  return {Decoded::Kind::kNeedsMore};
}
Decoded Nothing(size_t length) {
  return {Decoded::Kind::kNothing, length};
}
Decoded Key(size_t length, KeyPress press) {
  return {Decoded::Kind::kKey, length, press};
}

Decoded Mouse(size_t length, int column, int row) {
  if (column < 1 || row < 1) return Nothing(length);
  return {Decoded::Kind::kMouse, length, {}, {column, row}};
}

struct CharacterRead {
  enum class Status { kComplete, kNeedsMore, kInvalid } status;
  char32_t codePoint = 0;
  size_t length = 0;
};

// One character at the start of `bytes`. Invalid UTF-8 is dropped by its longest valid start, so a
// stray byte never takes a good character after it along.
CharacterRead ReadCharacter(std::string_view bytes, bool utf8) {
  using Status = CharacterRead::Status;
  auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80 || !utf8) return {Status::kComplete, lead, 1};
  size_t length = 0;
  char32_t codePoint = 0;
  // The second byte's range also shuts out overlong forms, surrogates and code points past 10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kInvalid, 0, 1};
  }
  for (size_t at = 1; at < length; ++at) {
    if (at == bytes.size()) return {Status::kNeedsMore};
    auto next = static_cast<unsigned char>(bytes[at]);
    if (next < low || next > high) return {Status::kInvalid, 0, at};
    codePoint = codePoint << 6 | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Status::kComplete, codePoint, length};
}

// A byte other than Esc: a control key, or the start of a character.
Decoded DecodeTypedByte(std::string_view bytes, bool utf8) {
  char byte = bytes[0];
  switch (byte) {
    case '\r':
    case '\n':
      return Key(1, Named(NamedKey::kEnter));
    case '\b':
    case '\x7f':
      return Key(1, Named(NamedKey::kBackspace));
    case '\t':
      return Key(1, Named(NamedKey::kTab));
    case '\0':
      return Nothing(1);  // Ctrl+Space: the PC's buffer holds no NUL character
    default:
      break;
  }
  if (byte > 0 && byte < 0x20) {
    // Ctrl with the key of the byte's ASCII column, so that Alt can still be added to it.
    KeyPress press{std::nullopt, static_cast<char32_t>(byte + 0x40)};
    press.modifiers.ctrl = true;
    return Key(1, press);
  }
  CharacterRead read = ReadCharacter(bytes, utf8);
  switch (read.status) {
    case CharacterRead::Status::kNeedsMore:
      return NeedsMore();
    case CharacterRead::Status::kInvalid:
      return Nothing(read.length);
    case CharacterRead::Status::kComplete:
      break;
  }
  return Key(read.length, {std::nullopt, read.codePoint});
}

// The parameters of a control sequence: fields split at ';', each split at ':' into sub-parameters.
class Parameters {
 public:
  static constexpr int kMissing = -1;

  // Nothing when the bytes break the grammar (a private marker after the first byte).
  static std::optional<Parameters> Parse(std::string_view bytes) {
    Parameters parsed;
    if (!bytes.empty() && bytes[0] >= '<') {
      parsed.marker_ = bytes[0];
      bytes.remove_prefix(1);
    }
    if (bytes.empty()) return parsed;
    size_t field = 0;
    size_t sub = 0;
    parsed.fieldCount_ = 1;
    parsed.subCounts_[0] = 1;
    for (char c : bytes) {
      if (c == ';') {
        ++field;
        sub = 0;
        parsed.fieldCount_ = field + 1;
        if (field < kMaxFields) parsed.subCounts_[field] = 1;
      } else if (c == ':') {
        ++sub;
        if (field < kMaxFields) parsed.subCounts_[field] = sub + 1;
      } else if (c >= '0' && c <= '9') {
        if (field < kMaxFields && sub < kMaxSubs) {
          int& value = parsed.values_[field][sub];
          value = std::min(kMaxValue, std::max(value, 0) * 10 + (c - '0'));
        }
      } else {
        return std::nullopt;
      }
    }
    return parsed;
  }

  char Marker() const { return marker_; }
  size_t Count() const { return fieldCount_; }
  size_t SubCount(size_t field) const { return field < kMaxFields ? subCounts_[field] : 0; }
  int Get(size_t field, size_t sub = 0) const {
    return field < kMaxFields && sub < kMaxSubs ? values_[field][sub] : kMissing;
  }

 private:
  static constexpr size_t kMaxFields = 8;
  static constexpr size_t kMaxSubs = 8;
  // Past any number a terminal sends, and far from overflowing.
  static constexpr int kMaxValue = 1'000'000;

  char marker_ = 0;
  size_t fieldCount_ = 0;
  std::array<size_t, kMaxFields> subCounts_{};
  std::array<std::array<int, kMaxSubs>, kMaxFields> values_ = [] {
    std::array<std::array<int, kMaxSubs>, kMaxFields> missing;
    for (auto& field : missing) field.fill(kMissing);
    return missing;
  }();
};

// The modifiers of a key sequence, or nothing for a key's release, which the PC never sees.
std::optional<Modifiers> PressModifiers(const Parameters& parameters, size_t field = 1) {
  if (parameters.Get(field, 1) == kKittyReleaseEvent) return std::nullopt;
  return ModifiersFromParameter(parameters.Get(field));
}

Decoded NamedKeyPress(size_t length, NamedKey key, std::optional<Modifiers> held) {
  if (!held) return Nothing(length);
  return Key(length, Named(key, *held));
}

// A key given by its code, as kitty's `CSI code u` and modifyOtherKeys give it.
Decoded CodedKey(size_t length, int code, Modifiers held, char32_t typed = 0) {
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
Decoded KittyKey(size_t length, const Parameters& parameters) {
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
Decoded NumberedKeyPress(size_t length, const Parameters& parameters, char final) {
  std::optional<keys::NumberedKey> numbered = keys::FindNumberedKey(parameters.Get(0));
  if (!numbered) return Nothing(length);
  std::optional<Modifiers> held = PressModifiers(parameters);
  if (held) {
    held->shift |= numbered->shifted || final == '$' || final == '@';
    held->ctrl |= final == '^' || final == '@';
  }
  return NamedKeyPress(length, numbered->key, held);
}

Decoded InterpretControlSequence(size_t length, const Parameters& parameters,
                                 std::string_view intermediates, char final) {
  if (parameters.Marker() == '<') {
    // SGR mouse: `CSI < button ; column ; row M`, or `m` for a release.
    if ((final == 'M' || final == 'm') && intermediates.empty() && parameters.Count() == 3) {
      return Mouse(length, parameters.Get(1), parameters.Get(2));
    }
    return Nothing(length);
  }
  // Every other private marker or intermediate byte is a reply of the terminal (device attributes,
  // modes, the kitty flags).
  if (parameters.Marker() != 0 || !intermediates.empty()) return Nothing(length);

  switch (final) {
    case '~':
      if (parameters.Get(0) == kPasteStartNumber) return {Decoded::Kind::kPasteStart, length};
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

// `ESC [` ... at the start of `bytes`.
Decoded ScanControlSequence(std::string_view bytes) {
  size_t at = 2;
  while (at < bytes.size() && IsParameterByte(bytes[at])) {
    if (++at >= kMaxSequenceLength) return {Decoded::Kind::kOverlong, at};
  }
  std::string_view parameterBytes = bytes.substr(2, at - 2);
  // rxvt ends a shifted key with '$', an intermediate byte to ECMA-48; a lone number before it
  // tells the key from replies such as DECRPM's `CSI Pa ; Ps $ y`.
  if (at < bytes.size() && bytes[at] == '$' && !parameterBytes.empty() &&
      std::all_of(parameterBytes.begin(), parameterBytes.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    return InterpretControlSequence(at + 1, *Parameters::Parse(parameterBytes), {}, '$');
  }
  size_t intermediatesStart = at;
  bool wellFormed = true;
  while (at < bytes.size() && (IsIntermediateByte(bytes[at]) || IsParameterByte(bytes[at]))) {
    wellFormed = wellFormed && IsIntermediateByte(bytes[at]);
    if (++at >= kMaxSequenceLength) return {Decoded::Kind::kOverlong, at};
  }
  if (at == bytes.size()) return NeedsMore();
  char final = bytes[at];
  // A byte that no control sequence holds (a control, DEL, a high byte): what came before it was
  // no sequence, and the byte itself is decoded afresh.
  if (!IsFinalByte(final)) return Nothing(at);
  size_t length = at + 1;
  std::optional<Parameters> parameters = Parameters::Parse(parameterBytes);
  if (!wellFormed || !parameters) return Nothing(length);
  std::string_view intermediates = bytes.substr(intermediatesStart, at - intermediatesStart);

  bool bare = parameterBytes.empty() && intermediates.empty();
  if (bare && final == 'M') {
    // X10 mouse: three raw bytes follow, button, column and row, each offset by 32.
    if (bytes.size() < length + 3) return NeedsMore();
    return Mouse(length + 3, static_cast<unsigned char>(bytes[length + 1]) - 32,
                 static_cast<unsigned char>(bytes[length + 2]) - 32);
  }
  if (bare && final == '[') {
    // The Linux console's and PuTTY's F1-F5: `ESC [ [ A` to `ESC [ [ E`.
    if (bytes.size() == length) return NeedsMore();
    char key = bytes[length];
    if (key >= 'A' && key <= 'E') return Key(length + 1, Named(keys::FunctionKey(key - 'A' + 1)));
    return Nothing(IsFinalByte(key) ? length + 1 : length);
  }
  return InterpretControlSequence(length, *parameters, intermediates, final);
}

// `ESC O` and one final byte. Some terminals put a modifier before the final (`ESC O 5 A`,
// `ESC O 1 ; 2 P`), so parameter digits are taken too.
Decoded ScanSingleShift(std::string_view bytes) {
  size_t at = 2;
  while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) {
    if (++at >= kMaxSequenceLength) return {Decoded::Kind::kOverlong, at};
  }
  if (at == bytes.size()) return NeedsMore();
  char final = bytes[at];
  if (!IsFinalByte(final)) return Nothing(at);
  size_t length = at + 1;
  Parameters parameters = *Parameters::Parse(bytes.substr(2, at - 2));
  Modifiers held =
      ModifiersFromParameter(parameters.Count() >= 2 ? parameters.Get(1) : parameters.Get(0));

  if (auto named = keys::FindLetterKey(keys::kLetterKeys, final)) {
    return Key(length, Named(*named, held));
  }
  if (auto arrow = keys::FindLetterKey(keys::kRxvtModifiedArrows, final)) {
    held.ctrl = true;
    return Key(length, Named(*arrow, held));
  }
  if (final == 'M') return Key(length, Named(NamedKey::kEnter, held));  // the keypad's Enter
  size_t keypad = keys::kKeypadFinals.find(final);
  if (keypad != std::string_view::npos) {
    return Key(length, {std::nullopt, static_cast<char32_t>(keys::kKeypadCharacters[keypad])});
  }
  return Nothing(length);
}

Decoded DecodeKeysAt(std::string_view bytes, bool utf8);

// `ESC ESC`: rxvt's and others' Alt with a key that is itself a sequence (`ESC ESC [ A`); else the
// first Esc is the Esc key alone.
Decoded DecodeEscapedSequence(std::string_view bytes, bool utf8) {
  if (bytes.size() == 2) return NeedsMore();
  if (bytes[2] != '[' && bytes[2] != 'O') return Key(1, Named(NamedKey::kEscape));
  Decoded inner = DecodeKeysAt(bytes.substr(1), utf8);
  switch (inner.kind) {
    case Decoded::Kind::kNeedsMore:
      return inner;
    case Decoded::Kind::kKey:
      inner.key.modifiers.alt = true;
      [[fallthrough]];
    case Decoded::Kind::kNothing:
    case Decoded::Kind::kOverlong:
      ++inner.length;
      return inner;
    default:
      // A mouse report or a paste has no Alt: the Esc key came before it.
      return Key(1, Named(NamedKey::kEscape));
  }
}

// The unit of input at the start of `bytes`, outside a paste.
Decoded DecodeKeysAt(std::string_view bytes, bool utf8) {
  if (bytes[0] != kEsc) return DecodeTypedByte(bytes, utf8);
  if (bytes.size() == 1) return NeedsMore();
  switch (bytes[1]) {
    case '[':
      return ScanControlSequence(bytes);
    case 'O':
      return ScanSingleShift(bytes);
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      // Kept while nothing follows: on its own it was Alt with that key (see Timeout).
      if (bytes.size() == 2) return NeedsMore();
      return {Decoded::Kind::kString, 2};
    case kEsc:
      return DecodeEscapedSequence(bytes, utf8);
    default:
      break;
  }
  // Alt with a key that types a byte or a character.
  Decoded inner = DecodeTypedByte(bytes.substr(1), utf8);
  if (inner.kind == Decoded::Kind::kNeedsMore) return inner;
  if (inner.kind != Decoded::Kind::kKey) return Key(1, Named(NamedKey::kEscape));
  inner.key.modifiers.alt = true;
  ++inner.length;
  return inner;
}

void EmitKey(const KeyPress& press, std::vector<InputEvent>& out) {
  if (std::optional<pc::BiosKey> key = Resolve(press)) {
    out.push_back({InputEvent::Kind::Key, *key, {}});
  }
}

}  // namespace

InputDecoder::InputDecoder(bool utf8) : utf8_(utf8) {}

void InputDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
  pending_.append(bytes);
  std::string_view rest = pending_;
  // Every step uses a byte, waits for more, or leaves a skipping mode for kKeys, whose steps always
  // use a byte or wait: the loop ends on any input.
  while (!rest.empty()) {
    Step step;
    switch (mode_) {
      case Mode::kKeys:
        step = DecodeKeys(rest, out);
        break;
      case Mode::kPaste:
        step = DecodePaste(rest, out);
        break;
      case Mode::kSkipString:
        step = SkipString(rest);
        break;
      case Mode::kSkipSequence:
        step = SkipSequence(rest);
        break;
    }
    rest.remove_prefix(step.used);
    if (step.needsMore) break;
  }
  pending_.erase(0, pending_.size() - rest.size());
}

bool InputDecoder::HasPending() const {
  return !pending_.empty() || mode_ != Mode::kKeys;
}

void InputDecoder::Timeout(std::vector<InputEvent>& out) {
  if (mode_ == Mode::kKeys && !pending_.empty() && pending_[0] == kEsc) {
    if (pending_.size() == 1) {
      out.push_back({InputEvent::Kind::Key, pc::BiosKey::Char(pc::key::kEsc), {}});
    } else if (pending_ == "\x1b\x1b") {
      out.push_back({InputEvent::Kind::Key, pc::BiosKey::Char(pc::key::kEsc), {}});
      out.push_back({InputEvent::Kind::Key, pc::BiosKey::Char(pc::key::kEsc), {}});
    } else if (pending_.size() == 2 && IsAsciiLetter(pending_[1])) {
      // Alt+Shift+O, P or X look like the opening of a sequence, until nothing follows.
      EmitKey({std::nullopt, static_cast<char32_t>(pending_[1]), 0, {.alt = true}}, out);
    }
  }
  // A paste or string whose end was lost ends here too, so that keys are keys again.
  mode_ = Mode::kKeys;
  pending_.clear();
  pastedCarriageReturn_ = false;
}

InputDecoder::Step InputDecoder::DecodeKeys(std::string_view bytes, std::vector<InputEvent>& out) {
  Decoded decoded = DecodeKeysAt(bytes, utf8_);
  switch (decoded.kind) {
    case Decoded::Kind::kNeedsMore:
      return {0, true};
    case Decoded::Kind::kKey:
      EmitKey(decoded.key, out);
      break;
    case Decoded::Kind::kMouse:
      out.push_back({InputEvent::Kind::Mouse, {}, decoded.mouse});
      break;
    case Decoded::Kind::kNothing:
      break;
    case Decoded::Kind::kPasteStart:
      mode_ = Mode::kPaste;
      pastedCarriageReturn_ = false;
      break;
    case Decoded::Kind::kString:
      mode_ = Mode::kSkipString;
      break;
    case Decoded::Kind::kOverlong:
      mode_ = Mode::kSkipSequence;
      break;
  }
  return {decoded.length, false};
}

InputDecoder::Step InputDecoder::DecodePaste(std::string_view bytes, std::vector<InputEvent>& out) {
  bool afterCarriageReturn = std::exchange(pastedCarriageReturn_, false);
  if (bytes[0] == kEsc) {
    if (bytes.starts_with(kPasteEnd)) {
      mode_ = Mode::kKeys;
      return {kPasteEnd.size(), false};
    }
    if (kPasteEnd.starts_with(bytes)) return {0, true};
    // Pasted text types characters only; an Esc would start keys the person never pressed.
    return {1, false};
  }
  if (bytes[0] == '\n' && afterCarriageReturn) return {1, false};
  Decoded decoded = DecodeTypedByte(bytes, utf8_);
  if (decoded.kind == Decoded::Kind::kNeedsMore) return {0, true};
  if (decoded.kind == Decoded::Kind::kKey) EmitKey(decoded.key, out);
  pastedCarriageReturn_ = bytes[0] == '\r';
  return {decoded.length, false};
}

InputDecoder::Step InputDecoder::SkipString(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    char byte = bytes[at];
    if (byte == kBel || byte == kCancel || byte == kSubstitute) {
      mode_ = Mode::kKeys;
      return {at + 1, false};
    }
    if (byte == kEsc) {
      if (at + 1 == bytes.size()) return {at, true};
      mode_ = Mode::kKeys;
      // ST is `ESC \`; any other Esc cut the string short and starts what comes next.
      return {bytes[at + 1] == '\\' ? at + 2 : at, false};
    }
  }
  return {bytes.size(), false};
}

InputDecoder::Step InputDecoder::SkipSequence(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    char byte = bytes[at];
    if (IsParameterByte(byte) || IsIntermediateByte(byte)) continue;
    mode_ = Mode::kKeys;
    return {IsFinalByte(byte) ? at + 1 : at, false};
  }
  return {bytes.size(), false};
}

}  // namespace host
