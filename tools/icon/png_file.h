#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tools {

// Writes a PNG of `width` x `height` pixels, three bytes (red, green, blue) a pixel, top line
// first. Throws std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const uint8_t> rgb);

}  // namespace tools
