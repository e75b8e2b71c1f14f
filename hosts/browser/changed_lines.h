#pragma once

#include <cstdint>
#include <vector>

#include "pc/display_renderer.h"
#include "pc/picture_damage.h"

namespace host {

// A run of the picture's lines, [first, first + count).
struct LineBand {
  int first = 0;
  int count = 0;
  friend constexpr bool operator==(LineBand, LineBand) = default;
};

// The changed lines as bands, at most `mostBands` of them (the last ones merged, with the unchanged
// lines between, into one), so that a scattered change costs the page few calls.
std::vector<LineBand> ChangedBands(const pc::PictureDamage& changed, size_t mostBands = 8);

// The lines of `frame` as RGBA bytes in the PC's colours, for a canvas.
void LinesToRgba(const pc::IndexedFrame& frame, LineBand band, std::vector<uint8_t>& rgba);

}  // namespace host
