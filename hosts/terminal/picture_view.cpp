/*
 * Scales a picture by working out once, for each target column and row, which source pixels it
 * covers, then building lines on demand from those ranges. Where a line covers several source
 * lines, each source column is settled first, in a scratch row reused between calls, and the
 * ranges across are read from that.
 */
#include "hosts/terminal/picture_view.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kColorMask = 0x0F;

}  // namespace

std::vector<ScaledPicture::Range> ScaledPicture::Ranges(int scaled, int source) {
  std::vector<Range> ranges(static_cast<size_t>(std::max(0, scaled)));
  auto sourcePixel = [&](int pixel) {
    return static_cast<int>(static_cast<int64_t>(pixel) * source / scaled);
  };
  for (int pixel = 0; pixel < scaled; ++pixel) {
    const int first = sourcePixel(pixel);
    // Each range holds at least one source pixel, even when enlarging: 320 to 640 gives pixel 4
    // the range {2, 3}, while 640 to 320 gives it {8, 10}.
    ranges[static_cast<size_t>(pixel)] = {first, std::max(first + 1, sourcePixel(pixel + 1))};
  }
  return ranges;
}

ScaledPicture::ScaledPicture(PictureView picture, int width, int height)
    : picture_(picture),
      across_(Ranges(width, picture.width)),
      down_(Ranges(height, picture.height)),
      columns_(static_cast<size_t>(picture.width)) {}

bool ScaledPicture::SameSource(int y) const {
  return y + 1 < static_cast<int>(down_.size()) && down_[y] == down_[y + 1];
}

void ScaledPicture::Line(int y, int firstX, int lastX, std::span<uint8_t> line) {
  const Range lines = down_[static_cast<size_t>(y)];
  const uint8_t* source = &picture_.pixels[static_cast<size_t>(lines.first) * picture_.width];
  if (lines.end - lines.first > 1) {
    // Several source lines: down each column, the first colour that is not black.
    const int firstSource = across_[static_cast<size_t>(firstX)].first;
    const int endSource = across_[static_cast<size_t>(lastX)].end;
    // Copied at the same indexes, so the scratch row can stand in for the source line below.
    std::copy(source + firstSource, source + endSource, columns_.begin() + firstSource);
    for (int sourceY = lines.first + 1; sourceY < lines.end; ++sourceY) {
      const uint8_t* below = &picture_.pixels[static_cast<size_t>(sourceY) * picture_.width];
      for (int x = firstSource; x < endSource; ++x) {
        if ((columns_[x] & kColorMask) == kBlack) columns_[x] = below[x];
      }
    }
    source = columns_.data();
  }
  for (int x = firstX; x <= lastX; ++x) {
    const Range range = across_[static_cast<size_t>(x)];
    uint8_t color = source[range.first] & kColorMask;
    for (int sourceX = range.first + 1; color == kBlack && sourceX < range.end; ++sourceX) {
      color = source[sourceX] & kColorMask;
    }
    line[static_cast<size_t>(x - firstX)] = color;
  }
}

}  // namespace host
