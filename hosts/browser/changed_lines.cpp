#include "hosts/browser/changed_lines.h"

#include <algorithm>

#include "pc/palette.h"

namespace host {

std::vector<LineBand> TakeChangedLines(pc::IndexedFrame& shown, const pc::IndexedFrame& next,
                                       size_t mostBands) {
  std::vector<LineBand> bands;
  if (shown.width != next.width || shown.height != next.height) {
    shown = next;
    if (next.height > 0) bands.push_back({0, next.height});
    return bands;
  }
  const auto width = static_cast<ptrdiff_t>(next.width);
  for (int y = 0; y < next.height; ++y) {
    const auto from = next.pixels.begin() + y * width;
    const auto to = shown.pixels.begin() + y * width;
    if (std::equal(from, from + width, to)) continue;
    std::copy(from, from + width, to);
    if (!bands.empty() && bands.back().first + bands.back().count == y) {
      ++bands.back().count;
    } else if (bands.size() == std::max<size_t>(mostBands, 1)) {
      // Many scattered lines go as one band that holds the rest.
      bands.back().count = y + 1 - bands.back().first;
    } else {
      bands.push_back({y, 1});
    }
  }
  return bands;
}

void LinesToRgba(const pc::IndexedFrame& frame, LineBand band, std::vector<uint8_t>& rgba) {
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(band.count);
  rgba.resize(count * 4);
  const uint8_t* in = frame.pixels.data() + static_cast<size_t>(band.first * frame.width);
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < count; ++i) {
    const pc::Rgb& colour = pc::kPalette[in[i] & 0x0F];
    *out++ = colour.red;
    *out++ = colour.green;
    *out++ = colour.blue;
    *out++ = 0xFF;
  }
}

}  // namespace host
