#pragma once

#include <cstdint>
#include <span>

namespace host {

// A 16-colour picture as the display adapter holds it: PC colour numbers, line by line.
struct PictureView {
  std::span<const uint8_t> pixels;
  int width = 0;
  int height = 0;

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Nearest-neighbour scaling to `scaled` pixels: the source pixel of each scaled one, so that a
// line one pixel wide stays its colour, only wider or narrower.
inline int SourcePixel(int scaledPixel, int scaled, int source) {
  return static_cast<int>(static_cast<int64_t>(scaledPixel) * source / scaled);
}

}  // namespace host
