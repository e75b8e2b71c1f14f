#include "hosts/terminal/output_writer.h"

#include <algorithm>
#include <optional>

#include "hosts/terminal/terminal_bytes.h"

namespace host {

namespace {

// Room for a full draw of three-byte characters with a colour change every few cells.
constexpr size_t kFullDrawReserve = 16384;

// A cursor position within the screen, or nowhere known: at the start of an update, and after a
// character in column 80, where terminals differ (pending wrap or not, autowrap or not).
using CursorIndex = std::optional<int>;

void AppendMoveToCell(std::string& out, int index) {
  AppendCursorMove(out, index / pc::kTextColumns + 1, index % pc::kTextColumns + 1);
}

size_t CursorMoveLength(int index) {
  std::string move;
  AppendMoveToCell(move, index);
  return move.size();
}

}  // namespace

OutputWriter::OutputWriter(TerminalCapabilities capabilities) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    attributeSgr_[code] = AttributeSgr(byte, capabilities.colorDepth);
    AppendGlyph(glyph_[code], byte, capabilities.utf8);
  }
}

std::string OutputWriter::Update(std::span<const pc::TextCell> cells) {
  std::array<pc::TextCell, kCells> padded{};
  if (cells.size() < static_cast<size_t>(kCells)) {
    std::ranges::copy(cells, padded.begin());
    cells = padded;
  }
  cells = cells.first(kCells);

  const bool full = !shownValid_;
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
    if (from / pc::kTextColumns != to / pc::kTextColumns) return false;
    const size_t budget = CursorMoveLength(to);
    size_t cost = 0;
    for (int index = from; index < to; ++index) {
      if (shown_[index].attribute != sentAttribute) return false;
      cost += glyph_[shown_[index].character].size();
      if (cost >= budget) return false;
    }
    for (int index = from; index < to; ++index) out += glyph_[shown_[index].character];
    return true;
  };

  for (int index = 0; index < kCells; ++index) {
    const pc::TextCell cell = cells[index];
    if (!full && cell == shown_[index]) continue;
    if (cursor != index) {
      const bool resent = cursor && *cursor < index && resendGapIfCheaper(*cursor, index);
      if (!resent) AppendMoveToCell(out, index);
    }
    if (cell.attribute != sentAttribute) {
      out += attributeSgr_[cell.attribute];
      sentAttribute = cell.attribute;
    }
    out += glyph_[cell.character];
    shown_[index] = cell;
    // After column 80 the next cell is always reached by a move, so the writer never depends on
    // how the terminal wraps, and nothing written at row 25, column 80 can scroll the screen.
    const bool lastColumn = index % pc::kTextColumns == pc::kTextColumns - 1;
    cursor = lastColumn ? CursorIndex() : CursorIndex(index + 1);
  }
  shownValid_ = true;
  return out;
}

}  // namespace host
