#include "hosts/terminal/input_decoder.h"

#include <optional>
#include <utility>

#include "hosts/common/key_resolution.h"
#include "hosts/terminal/control_sequence.h"
#include "hosts/terminal/terminal_keys.h"

namespace host {

namespace {

using ecma48::kEsc;

constexpr std::string_view kPasteEnd = "\x1b[201~";

bool IsPrintableAscii(char c) {
  return c > ' ' && c < '\x7f';
}

void EmitKey(const keys::KeyPress& press, std::vector<InputEvent>& out) {
  if (std::optional<pc::BiosKey> key = keys::ResolveKey(press)) {
    out.push_back({InputEvent::Kind::kKey, *key, {}});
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

bool InputDecoder::InsideSequence() const {
  if (mode_ == Mode::kSkipString || mode_ == Mode::kSkipSequence) return true;
  return mode_ == Mode::kKeys && pending_.size() > 2 && pending_[0] == kEsc &&
         (pending_[1] == '[' || ecma48::OpensString(pending_[1]));
}

void InputDecoder::Timeout(std::vector<InputEvent>& out) {
  if (mode_ == Mode::kKeys && !pending_.empty() && pending_[0] == kEsc) {
    const pc::BiosKey esc = pc::BiosKey::Char(pc::key::kEsc);
    if (pending_.size() == 1) {
      out.push_back({InputEvent::Kind::kKey, esc, {}});
    } else if (pending_ == "\x1b\x1b") {
      EmitKey({keys::NamedKey::kEscape, 0, 0, {.alt = true}}, out);
    } else if (pending_.size() == 2 && IsPrintableAscii(pending_[1])) {
      // Alt+[, Alt+], Alt+Shift+O, P or X and the like look like the opening of a sequence or a
      // string, until nothing follows.
      EmitKey({std::nullopt, static_cast<char32_t>(pending_[1]), 0, {.alt = true}}, out);
    }
  }
  // A paste or string whose end was lost ends here too, so that keys are keys again.
  mode_ = Mode::kKeys;
  pending_.clear();
  pastedCarriageReturn_ = false;
}

InputDecoder::Step InputDecoder::DecodeKeys(std::string_view bytes, std::vector<InputEvent>& out) {
  const InputUnit unit = ReadInputUnit(bytes, utf8_);
  switch (unit.kind) {
    case InputUnit::Kind::kNeedsMore:
      return {0, true};
    case InputUnit::Kind::kKey:
      EmitKey(unit.key, out);
      break;
    case InputUnit::Kind::kMouse:
      out.push_back({InputEvent::Kind::kMouse, {}, unit.mouse});
      break;
    case InputUnit::Kind::kNothing:
      sawAnswerBytes_ = sawAnswerBytes_ || bytes[0] == kEsc;
      break;
    case InputUnit::Kind::kDeviceAttributes:
      sawDeviceAttributes_ = true;
      break;
    case InputUnit::Kind::kSixelSize:
      sixelSizes_.push_back(unit.sixelSize);
      sawAnswerBytes_ = true;
      break;
    case InputUnit::Kind::kPasteStart:
      mode_ = Mode::kPaste;
      pastedCarriageReturn_ = false;
      break;
    case InputUnit::Kind::kString:
      mode_ = Mode::kSkipString;
      sawAnswerBytes_ = true;
      break;
    case InputUnit::Kind::kOverlong:
      mode_ = Mode::kSkipSequence;
      sawAnswerBytes_ = true;
      break;
  }
  return {unit.length, false};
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
  if (bytes[0] == '\n') {
    // A pasted line ends in CR, LF or both; each is one Enter.
    if (!afterCarriageReturn) EmitKey({keys::NamedKey::kEnter, 0, 0, {}}, out);
    return {1, false};
  }
  const InputUnit unit = ReadTypedUnit(bytes, utf8_);
  if (unit.kind == InputUnit::Kind::kNeedsMore) return {0, true};
  if (unit.kind == InputUnit::Kind::kKey) EmitKey(unit.key, out);
  pastedCarriageReturn_ = bytes[0] == '\r';
  return {unit.length, false};
}

InputDecoder::Step InputDecoder::SkipString(std::string_view bytes) {
  return Skip(ecma48::ScanStringTail(bytes));
}

InputDecoder::Step InputDecoder::SkipSequence(std::string_view bytes) {
  return Skip(ecma48::ScanSequenceTail(bytes));
}

InputDecoder::Step InputDecoder::Skip(const ecma48::Tail& tail) {
  sawAnswerBytes_ = true;
  if (tail.ended) mode_ = Mode::kKeys;
  return {tail.used, tail.needsMore};
}

}  // namespace host
