#include "hosts/common/teletype.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

}  // namespace

void Teletype::Write(std::string_view bytes) {
  for (char byte : bytes) Put(static_cast<uint8_t>(byte));
}

void Teletype::Put(uint8_t byte) {
  pc::DisplayAdapter& screen = display_;
  const int row = screen.cursorRow();
  // A cursor left past the last column by the console's own output wraps before the next one.
  const int column = std::min(screen.cursorColumn(), screen.textColumns() + 1);
  switch (byte) {
    case kBell:
      return;
    case kBackspace:
      if (column > 1) screen.SetCursor(row, column - 1);
      return;
    case kCarriageReturn:
      screen.SetCursor(row, 1);
      return;
    case kLineFeed:
      LineFeed();
      return;
    default:
      break;
  }
  if (column > screen.textColumns()) {
    screen.SetCursor(row, 1);
    LineFeed();
    Put(byte);
    return;
  }
  screen.Cell(row, column) = {byte, attribute_};
  if (column < screen.textColumns()) {
    screen.SetCursor(row, column + 1);
  } else {
    // The BIOS wraps at once, so the cursor never stands past the last column.
    screen.SetCursor(row, 1);
    LineFeed();
  }
}

void Teletype::LineFeed() {
  pc::DisplayAdapter& screen = display_;
  const int last = screen.textRows();
  if (screen.cursorRow() < last) {
    screen.SetCursor(screen.cursorRow() + 1, screen.cursorColumn());
    return;
  }
  screen.ScrollUp(1, last, {' ', attribute_});
  screen.SetCursor(last, screen.cursorColumn());
}

}  // namespace host
