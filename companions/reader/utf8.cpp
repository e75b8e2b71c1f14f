/*
 * Decodes UTF-8 strictly: one malformed sequence rejects the whole input, while empty input gives
 * an empty string. DecodeUtf8 uses FormOf to learn a sequence's length from its lead byte, gathers
 * six bits from each continuation byte, then checks the finished code point.
 */
#include "companions/reader/utf8.h"

#include <cstdint>

namespace reader {

namespace {

// The shortest form of a code point of each length, and the bits its lead byte carries.
struct SequenceForm {
  uint8_t leadMask;
  uint8_t leadBits;
  int continuationBytes;
  char32_t smallest;
};

constexpr SequenceForm kSequenceForms[] = {
    {0x80, 0x00, 0, 0x0},
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
};

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// A continuation byte (0x80-0xBF) or a byte from 0xF8 up matches no form and gives null.
const SequenceForm* FormOf(uint8_t lead) {
  for (const SequenceForm& form : kSequenceForms) {
    if ((lead & form.leadMask) == form.leadBits) return &form;
  }
  return nullptr;
}

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string codePoints;
  codePoints.reserve(bytes.size());
  size_t next = 0;
  while (next < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[next]);
    const SequenceForm* form = FormOf(lead);
    if (!form) return std::nullopt;
    // The remaining count includes the lead byte, so it must exceed continuationBytes; this keeps
    // the reads below inside the input.
    if (bytes.size() - next <= static_cast<size_t>(form->continuationBytes)) return std::nullopt;
    // The inverted mask keeps the lead's payload: for C3 A9 that is 3, and 3 << 6 | 0x29 gives
    // U+00E9.
    char32_t codePoint = lead & static_cast<uint8_t>(~form->leadMask);
    for (int index = 1; index <= form->continuationBytes; ++index) {
      const auto byte = static_cast<uint8_t>(bytes[next + index]);
      if (!IsContinuation(byte)) return std::nullopt;
      codePoint = codePoint << 6 | (byte & 0x3F);
    }
    // C0 80 would decode to 0, below the two-byte minimum of 0x80, so it is refused as overlong.
    if (codePoint < form->smallest || codePoint > kLastCodePoint) return std::nullopt;
    if (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate) return std::nullopt;
    codePoints.push_back(codePoint);
    next += 1 + form->continuationBytes;
  }
  return codePoints;
}

}  // namespace reader
