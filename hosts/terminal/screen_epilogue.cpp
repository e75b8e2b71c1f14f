#include "hosts/terminal/screen_epilogue.h"

#include "hosts/terminal/terminal_bytes.h"
#include "pc/text_cell.h"

namespace host {

namespace {

bool BlankOnBlack(const pc::TextCell& cell) {
  return (cell.character == ' ' || cell.character == 0 || cell.character == 255) &&
         pc::attribute::Background(cell.attribute) == 0;
}

}  // namespace

std::string ScreenAboveCursor(const pc::DisplayAdapter& display,
                              const TerminalCapabilities& capabilities) {
  // A cursor that stands past column 1 has text before it on its own row too.
  const int lastRow = display.cursorColumn() > 1 ? display.cursorRow() : display.cursorRow() - 1;
  std::string lines;
  for (int row = 1; row <= lastRow; ++row) {
    int end = display.textColumns();
    while (end >= 1 && BlankOnBlack(display.Cell(row, end))) --end;
    int lastAttribute = -1;
    for (int column = 1; column <= end; ++column) {
      const pc::TextCell& cell = display.Cell(row, column);
      if (cell.attribute != lastAttribute) {
        lines += AttributeSgr(cell.attribute, capabilities.colorDepth);
        lastAttribute = cell.attribute;
      }
      AppendGlyph(lines, cell.character, capabilities.utf8);
    }
    // The rest of the row, and below the last, erased: a child that left the alternate screen
    // (a pager's end does) wrote the rest of its session on the main screen, where these lines
    // now stand.
    lines += kResetColors;
    lines += kEraseToLineEnd;
    lines += "\r\n";
  }
  lines += kEraseBelow;
  return lines;
}

}  // namespace host
