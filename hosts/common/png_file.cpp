/*
 * Assembles a PNG in memory from parts already encoded. PngFile writes the signature and has
 * AppendChunk frame each part in the order the format demands, the palette before the image data.
 * The caller's layout must match the lines it passes.
 */
#include "hosts/common/png_file.h"

#include <zlib.h>

namespace host {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

void AppendBigEndian(std::string& out, uint32_t value) {
  // Highest byte first: 640 goes out as 00 00 02 80.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// A chunk: its length, type and data, and the CRC of type and data.
void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  // Noted after the length is written, because the CRC leaves the length out.
  const size_t typeAt = out.size();
  out += type;
  out += data;
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  AppendBigEndian(out,
                  static_cast<uint32_t>(crc32(0, checked, static_cast<uInt>(out.size() - typeAt))));
}

}  // namespace

std::string PngFile(const PngLayout& layout, std::string_view palette,
                    std::string_view deflatedLines) {
  std::string header;
  AppendBigEndian(header, static_cast<uint32_t>(layout.width));
  AppendBigEndian(header, static_cast<uint32_t>(layout.height));
  // Deflate, adaptive filtering, not interlaced.
  header += {static_cast<char>(layout.bitDepth), static_cast<char>(layout.colorType), 0, 0, 0};
  std::string png(kSignature);
  AppendChunk(png, "IHDR", header);
  if (!palette.empty()) AppendChunk(png, "PLTE", palette);
  AppendChunk(png, "IDAT", deflatedLines);
  // The end chunk has no data, but still carries its zero length and a CRC of its type.
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace host
