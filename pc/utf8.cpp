#include "pc/utf8.h"

namespace pc {

Utf8Read ReadUtf8(std::string_view bytes) {
  using Status = Utf8Read::Status;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Status::kComplete, lead, 1};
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
    const auto next = static_cast<unsigned char>(bytes[at]);
    if (next < low || next > high) return {Status::kInvalid, 0, at};
    codePoint = codePoint << 6 | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Status::kComplete, codePoint, length};
}

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string codePoints;
  codePoints.reserve(bytes.size());
  while (!bytes.empty()) {
    // A character cut by the end of the bytes is as invalid as any other here: no more will come.
    const Utf8Read read = ReadUtf8(bytes);
    if (read.status != Utf8Read::Status::kComplete) return std::nullopt;
    codePoints.push_back(read.codePoint);
    bytes.remove_prefix(read.length);
  }
  return codePoints;
}

}  // namespace pc
