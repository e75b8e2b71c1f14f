#include "pc/display_adapter.h"

#include <algorithm>

namespace pc {

void DisplayAdapter::ScrollUp(int firstRow, int lastRow, TextCell fill) {
  auto first = cells_.begin() + Index(firstRow, 1);
  auto last = cells_.begin() + Index(lastRow + 1, 1);
  std::copy(first + kTextColumns, last, first);
  FillRows(lastRow, lastRow, fill);
}

void DisplayAdapter::FillRows(int firstRow, int lastRow, TextCell fill) {
  std::fill(cells_.begin() + Index(firstRow, 1), cells_.begin() + Index(lastRow + 1, 1), fill);
}

}  // namespace pc
