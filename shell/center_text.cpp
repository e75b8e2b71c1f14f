#include "shell/center_text.h"

#include <cmath>

namespace shell {

int16_t CenteredColumn(size_t length) {
  return static_cast<int16_t>(std::nearbyint(41.0f - static_cast<float>(length) / 2.0f));
}

void CenterText(console::Console& console, int16_t row, std::string_view text) {
  console.LocateCursor(row, CenteredColumn(text.size()));
  console.PrintText(text, true);
}

}  // namespace shell
