/*
 * Finds where an ECMA-48 sequence or control string ends in bytes that may stop anywhere, and
 * takes its parameters apart. The two sequence scanners walk from just past the two-byte opener to
 * the first byte that cannot go on, then leave the verdict to one shared step, which parses the
 * parameters. The tail scanners start in mid-string or mid-sequence and only count bytes. Nothing
 * is remembered between calls.
 */
#include "hosts/terminal/control_sequence.h"

#include <algorithm>

namespace host::ecma48 {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// What a control string holds: BS to CR and the printable characters (ECMA-48), and, as terminals
// allow, the bytes of UTF-8.
bool IsStringByte(char c) {
  // Where char is signed, UTF-8 bytes are negative and would fail the comparisons without the
  // cast.
  const auto code = static_cast<unsigned char>(c);
  return (code >= 0x08 && code <= 0x0D) || (code >= 0x20 && code != 0x7F);
}

// The end of a sequence whose parameters are `parameterBytes` and whose final byte is at `at`.
Sequence Finish(std::string_view bytes, size_t at, std::string_view parameterBytes,
                size_t intermediatesStart, bool wellFormed) {
  using Status = Sequence::Status;
  if (at == bytes.size()) return {Status::kNeedsMore};
  const char final = bytes[at];
  // The length leaves out the offending byte, so an Esc here can open the next sequence.
  if (!IsFinalByte(final)) return {Status::kCutShort, at};
  std::optional<Parameters> parameters = Parameters::Parse(parameterBytes);
  if (!wellFormed || !parameters) return {Status::kMalformed, at + 1};
  return {Status::kComplete, at + 1, *parameters,
          bytes.substr(intermediatesStart, at - intermediatesStart), final};
}

}  // namespace

// An empty field still counts and keeps kMissing: "?1;;5" gives the marker '?' and three fields,
// 1, missing and 5.
std::optional<Parameters> Parameters::Parse(std::string_view bytes) {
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
    } else if (IsDigit(c)) {
      // Fields past the limit are counted but their values dropped, so Count() can exceed what
      // Get() can return.
      if (field < kMaxFields && sub < kMaxSubs) {
        int& value = parsed.values_[field][sub];
        // The max turns kMissing into 0 before the first digit: "12" goes from -1 to 1 to 12.
        // Capping at every digit keeps the product from overflowing.
        value = std::min(kMaxValue, std::max(value, 0) * 10 + (c - '0'));
      }
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

Sequence ScanControlSequence(std::string_view bytes) {
  using Status = Sequence::Status;
  size_t at = 2;
  while (at < bytes.size() && IsParameterByte(bytes[at])) {
    if (++at >= kMaxSequenceLength) return {Status::kOverlong, at};
  }
  const std::string_view parameterBytes = bytes.substr(2, at - 2);
  if (at < bytes.size() && bytes[at] == '$' && !parameterBytes.empty() &&
      std::all_of(parameterBytes.begin(), parameterBytes.end(), IsDigit)) {
    return {Status::kComplete, at + 1, *Parameters::Parse(parameterBytes), {}, '$'};
  }
  const size_t intermediatesStart = at;
  bool wellFormed = true;
  // A parameter byte after an intermediate one breaks the grammar, yet the scan runs on, so "1 2m"
  // is dropped up to its 'm' instead of leaving "2m" behind.
  while (at < bytes.size() && (IsIntermediateByte(bytes[at]) || IsParameterByte(bytes[at]))) {
    wellFormed = wellFormed && IsIntermediateByte(bytes[at]);
    if (++at >= kMaxSequenceLength) return {Status::kOverlong, at};
  }
  return Finish(bytes, at, parameterBytes, intermediatesStart, wellFormed);
}

Sequence ScanSingleShift(std::string_view bytes) {
  size_t at = 2;
  while (at < bytes.size() && (IsDigit(bytes[at]) || bytes[at] == ';')) {
    if (++at >= kMaxSequenceLength) return {Sequence::Status::kOverlong, at};
  }
  return Finish(bytes, at, bytes.substr(2, at - 2), at, true);
}

Tail ScanStringTail(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte == kBel || byte == kCancel || byte == kSubstitute) return {at + 1, true};
    if (byte == kEsc) {
      // The Esc is not counted as used: it must be seen again together with the byte after it.
      if (at + 1 == bytes.size()) return {at, false, true};
      return {bytes[at + 1] == '\\' ? at + 2 : at, true};
    }
    if (!IsStringByte(byte)) return {at, true};
  }
  return {bytes.size()};
}

Tail ScanSequenceTail(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (IsParameterByte(byte) || IsIntermediateByte(byte)) continue;
    return {IsFinalByte(byte) ? at + 1 : at, true};
  }
  // All used and no end yet: the tail goes on in the bytes that follow.
  return {bytes.size()};
}

}  // namespace host::ecma48
