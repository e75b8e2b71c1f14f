#include "hosts/terminal/output_writer.h"

#include <algorithm>
#include <optional>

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
  const int count = width * std::max(view.rows, 0);
  // The cell of the screen at the view's `index`, a blank where the screen has none.
  auto screenCell = [&](int index) {
    const size_t at = static_cast<size_t>(view.top + index / width) * view.screenColumns +
                      static_cast<size_t>(view.left + index % width);
    return at < cells.size() ? cells[at] : pc::TextCell{};
  };
  auto appendMoveToCell = [&](std::string& out, int index) {
    AppendCursorMove(out, index / width + 1, index % width + 1);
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
    out += kCursorHome;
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

  for (int index = 0; index < count; ++index) {
    const pc::TextCell cell = screenCell(index);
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
    const bool lastColumn = index % width == width - 1;
    cursor = lastColumn ? CursorIndex() : CursorIndex(index + 1);
  }
  shownValid_ = true;
  return out;
}

}  // namespace host
