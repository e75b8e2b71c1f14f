#include "window/write_direct.h"

namespace window {

void WriteDirect(pc::DisplayAdapter& display, std::string_view text, int16_t row, int16_t column,
                 int16_t attribute) {
  const int columns = display.textColumns();
  const int cellCount = columns * display.textRows();
  int offset = (row - 1) * columns + (column - 1);
  for (char character : text) {
    // Cells beyond either end of the cell memory are not the screen's: they are skipped.
    if (offset >= 0 && offset < cellCount) {
      display.Cell(offset / columns + 1, offset % columns + 1) = {
          static_cast<uint8_t>(character), static_cast<uint8_t>(attribute & 0xFF)};
    }
    ++offset;
  }
}

}  // namespace window
