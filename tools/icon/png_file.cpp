#include "tools/icon/png_file.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kTrueColor = 2;
constexpr uint8_t kNoFilter = 0;

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

// A chunk: its length, type and data, and the CRC of type and data.
void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out += type;
  out += data;
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  AppendBigEndian(out,
                  static_cast<uint32_t>(crc32(0, checked, static_cast<uInt>(out.size() - typeAt))));
}

}  // namespace

void WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const uint8_t> rgb) {
  const size_t lineBytes = static_cast<size_t>(width) * 3;
  if (width <= 0 || height <= 0 || rgb.size() != lineBytes * static_cast<size_t>(height)) {
    throw std::runtime_error("a picture of " + std::to_string(rgb.size()) + " bytes is not " +
                             std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  // Every line starts with its filter, none here.
  std::vector<uint8_t> lines;
  lines.reserve((lineBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    lines.push_back(kNoFilter);
    const auto line = rgb.subspan(static_cast<size_t>(y) * lineBytes, lineBytes);
    lines.insert(lines.end(), line.begin(), line.end());
  }
  uLongf packedSize = compressBound(static_cast<uLong>(lines.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, lines.data(),
                static_cast<uLong>(lines.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("cannot compress the picture");
  }
  packed.resize(packedSize);

  std::string header;
  AppendBigEndian(header, static_cast<uint32_t>(width));
  AppendBigEndian(header, static_cast<uint32_t>(height));
  header += static_cast<char>(kBitDepth);
  header += static_cast<char>(kTrueColor);
  header += std::string(3, '\0');  // deflate, adaptive filtering, not interlaced

  std::string file(kSignature);
  AppendChunk(file, "IHDR", header);
  AppendChunk(file, "IDAT", packed);
  AppendChunk(file, "IEND", "");

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tools
