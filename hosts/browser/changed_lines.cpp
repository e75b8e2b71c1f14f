/*
 * Turns the record of which picture lines changed into a few runs of lines, and turns one such run
 * of palette indices into the four-byte pixels a canvas takes.
 */
#include "hosts/browser/changed_lines.h"

#include <algorithm>

#include "pc/palette.h"

namespace host {

std::vector<LineBand> ChangedBands(const pc::PictureDamage& changed, size_t mostBands) {
  std::vector<LineBand> bands;
  if (changed.Empty()) return bands;
  for (int y = changed.firstLine(); y <= changed.lastLine(); ++y) {
    if (!changed.Line(y)) continue;
    if (!bands.empty() && bands.back().first + bands.back().count == y) {
      ++bands.back().count;
    } else if (bands.size() == std::max<size_t>(mostBands, 1)) {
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
    // Only the low four bits pick the colour, so the index stays within 0 to 15.
    const pc::Rgb& colour = pc::kPalette[in[i] & 0x0F];
    *out++ = colour.red;
    *out++ = colour.green;
    *out++ = colour.blue;
    *out++ = 0xFF;
  }
}

}  // namespace host
