#include "shell/center_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shell {

int16_t CenteredColumn(size_t length) {
  const float column = std::nearbyint(41.0f - static_cast<float>(length) / 2.0f);
  // A text far too long for the row still gives a column below 1, which LocateCursor rejects,
  // rather than a number that does not fit in 16 bits.
  return static_cast<int16_t>(
      std::max(column, static_cast<float>(std::numeric_limits<int16_t>::min())));
}

void CenterText(console::Console& console, int16_t row, std::string_view text) {
  console.LocateCursor(row, CenteredColumn(text.size()));
  console.PrintText(text, true);
}

}  // namespace shell
