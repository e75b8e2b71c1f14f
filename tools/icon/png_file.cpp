/*
 * Writes RGB pixels as a PNG: the lines are given their filter bytes, compressed as one zlib
 * stream, wrapped by host::PngFile and saved. Failures are thrown as std::runtime_error, and the
 * file is opened only after the size check and the compression, so a failure there leaves an
 * existing file as it was.
 */
#include "tools/icon/png_file.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/png_file.h"

namespace tools {

namespace {

constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kNoFilter = 0;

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
  // compressBound gives the worst case; compress2 takes it as the room available and replaces it
  // with the bytes used, to which the string is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(lines.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, lines.data(),
                static_cast<uLong>(lines.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("cannot compress the picture");
  }
  packed.resize(packedSize);

  const std::string file = host::PngFile(
      {.width = width, .height = height, .bitDepth = kBitDepth, .colorType = host::kPngTrueColor},
      "", packed);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  // Flushing here brings out a failed open or a full disk, which the destructor would pass over
  // silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tools
