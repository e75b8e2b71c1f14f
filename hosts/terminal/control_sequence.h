#pragma once

// The ECMA-48 grammar of what a terminal sends: control sequences (`ESC [`), single shifts
// (`ESC O`), control strings and the parameters of a sequence. What a sequence means is read
// elsewhere (terminal_keys.h); here it is only found and taken apart.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace host::ecma48 {

inline constexpr char kEsc = '\x1b';
inline constexpr char kBel = '\a';
// CAN and SUB cancel a sequence in the middle, in ECMA-48 and on every DEC terminal.
inline constexpr char kCancel = '\x18';
inline constexpr char kSubstitute = '\x1a';

// Longer than any key, mouse report or reply a terminal sends; a longer sequence is noise, and its
// tail is dropped without being kept, so a stream of noise costs no memory.
inline constexpr size_t kMaxSequenceLength = 128;

constexpr bool IsParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}
constexpr bool IsIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}
constexpr bool IsFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// The byte after Esc that opens an OSC, DCS, APC, PM or SOS string.
constexpr bool OpensString(char c) {
  return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

// The parameters of a control sequence: fields split at ';', each split at ':' into sub-parameters.
class Parameters {
 public:
  static constexpr int kMissing = -1;

  // Nothing when the bytes break the grammar (a private marker after the first byte).
  static std::optional<Parameters> Parse(std::string_view bytes);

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

// A control sequence or single shift found at the start of some bytes.
struct Sequence {
  enum class Status {
    kComplete,   // `length` bytes up to and with `final`
    kMalformed,  // `length` bytes up to and with a final byte, but against the grammar: dropped
    kCutShort,   // a byte no sequence holds came after `length` bytes; it is read afresh
    kNeedsMore,  // the bytes end inside the sequence
    kOverlong,   // the first `length` bytes of a sequence with no end in sight
  } status;
  size_t length = 0;
  Parameters parameters{};
  std::string_view intermediates = {};
  char final = 0;
};

// `ESC [` ... at the start of `bytes`. rxvt ends its shifted keys with '$', an intermediate byte
// to ECMA-48: a lone number before '$' is such a key, told apart from replies such as DECRPM's
// `CSI Pa ; Ps $ y`.
Sequence ScanControlSequence(std::string_view bytes);

// `ESC O` and one final byte. Some terminals put a modifier before the final (`ESC O 5 A`,
// `ESC O 1 ; 2 P`), so parameter digits are taken too.
Sequence ScanSingleShift(std::string_view bytes);

// How much of the rest of a control string, or of an overlong sequence's tail, some bytes hold.
struct Tail {
  size_t used = 0;         // the bytes that belong to it, its end included
  bool ended = false;      // its end was among them
  bool needsMore = false;  // the bytes stop at an Esc that may open the string's terminator
};

// A string runs to BEL, ST (`ESC \`), CAN or SUB; any other Esc, and any byte that no string
// holds (a control other than BS to CR, or DEL: a key, never an answer's), cuts it short and is
// kept.
Tail ScanStringTail(std::string_view bytes);

// A sequence runs to its final byte; a byte that no sequence holds ends it too and is kept.
Tail ScanSequenceTail(std::string_view bytes);

}  // namespace host::ecma48
