#include "hosts/terminal/output_writer.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "hosts/terminal/terminal_bytes.h"

namespace host {

namespace {

// Room for a full draw of three-byte characters with a colour change every few cells.
constexpr size_t kFullDrawReserve = 16384;

// A cursor position within the view, or nowhere known: at the start of an update, and after a
// character in the view's last column, where terminals differ (pending wrap or not, autowrap or
// not).
using CursorIndex = std::optional<int>;

}  // namespace

OutputWriter::OutputWriter(TerminalCapabilities capabilities) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    attributeSgr_[code] = AttributeSgr(byte, capabilities.colorDepth);
    AppendGlyph(glyph_[code], byte, capabilities.utf8);
  }
}

std::string OutputWriter::Update(std::span<const pc::TextCell> cells, const ScreenView& view) {
  const int width = std::max(view.columns, 0);
  const int rows = std::max(view.rows, 0);
  const int count = width * rows;
  auto appendMoveToCell = [&](std::string& out, int index) {
    AppendCursorMove(out, view.terminalTop + index / width + 1,
                     view.terminalLeft + index % width + 1);
  };
  auto cursorMoveLength = [&](int index) {
    std::string move;
    appendMoveToCell(move, index);
    return move.size();
  };

  const bool full = !shownValid_ || view != shownView_;
  if (full) {
    shownView_ = view;
    shown_.assign(static_cast<size_t>(count), pc::TextCell{});
  }
  std::string out;
  // Neither the cursor nor the colours are trusted across updates: whatever the host wrote in
  // between (a notice, a picture) may have moved or changed them.
  CursorIndex cursor;
  int sentAttribute = -1;
  if (full) {
    out.reserve(kFullDrawReserve);
    out += kResetColors;
    if ((view.terminalTop == 0 && view.terminalLeft == 0) || width == 0) {
      out += kCursorHome;
    } else {
      appendMoveToCell(out, 0);
    }
    cursor = 0;
  }

  // Unchanged cells between two changes on a row may be sent again instead of moving the cursor
  // over them, when they are in the colours already set and cost fewer bytes than the move.
  auto resendGapIfCheaper = [&](int from, int to) {
    if (from / width != to / width) return false;
    const size_t budget = cursorMoveLength(to);
    size_t cost = 0;
    for (int index = from; index < to; ++index) {
      if (shown_[index].attribute != sentAttribute) return false;
      cost += glyph_[shown_[index].character].size();
      if (cost >= budget) return false;
    }
    for (int index = from; index < to; ++index) out += glyph_[shown_[index].character];
    return true;
  };

  // The view's rows of the screen, each padded with blanks where the screen has no cells.
  std::vector<pc::TextCell> row(static_cast<size_t>(width));
  const int left = std::max(view.left, 0);
  const auto rowLength = static_cast<size_t>(std::clamp(view.screenColumns - left, 0, width));
  for (int rowIndex = 0; rowIndex < rows; ++rowIndex) {
    const size_t start =
        static_cast<size_t>(view.top + rowIndex) * view.screenColumns + static_cast<size_t>(left);
    const std::span<const pc::TextCell> screenRow =
        start < cells.size() ? cells.subspan(start, std::min(rowLength, cells.size() - start))
                             : std::span<const pc::TextCell>();
    std::fill(std::copy(screenRow.begin(), screenRow.end(), row.begin()), row.end(),
              pc::TextCell{});
    const auto shownRow = shown_.begin() + static_cast<std::ptrdiff_t>(rowIndex) * width;
    // Most updates change a row or two: the others are passed over whole.
    if (!full && std::equal(row.begin(), row.end(), shownRow)) continue;
    for (int column = 0; column < width; ++column) {
      const int index = rowIndex * width + column;
      const pc::TextCell cell = row[column];
      if (!full && cell == shown_[index]) continue;
      if (cursor != index) {
        const bool resent = cursor && *cursor < index && resendGapIfCheaper(*cursor, index);
        if (!resent) appendMoveToCell(out, index);
      }
      if (cell.attribute != sentAttribute) {
        out += attributeSgr_[cell.attribute];
        sentAttribute = cell.attribute;
      }
      out += glyph_[cell.character];
      shown_[index] = cell;
      // After the view's last column the next cell is always reached by a move, so the writer
      // never depends on how the terminal wraps, and nothing written in the terminal's last cell
      // can scroll the screen.
      cursor = column == width - 1 ? CursorIndex() : CursorIndex(index + 1);
    }
  }
  shownValid_ = true;
  return out;
}

}  // namespace host
