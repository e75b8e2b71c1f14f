#include "hosts/terminal/output_writer.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "hosts/terminal/terminal_palette.h"
#include "pc/code_page_437.h"

namespace host {

namespace {

constexpr uint8_t kForegroundMask = 0x0F;
constexpr int kBackgroundShift = 4;
constexpr uint8_t kBackgroundMask = 0x07;
constexpr uint8_t kBlinkBit = 0x80;
constexpr int kFirstBrightColor = 8;

// Room for a full draw of three-byte characters with a colour change every few cells.
constexpr size_t kFullDrawReserve = 16384;

void AppendNumber(std::string& out, int number) {
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

void AppendParameter(std::string& out, int parameter) {
  out.push_back(';');
  AppendNumber(out, parameter);
}

void AppendRgb(std::string& out, int selector, Rgb color) {
  AppendParameter(out, selector);
  AppendParameter(out, 2);  // "2": red, green and blue follow
  AppendParameter(out, color.red);
  AppendParameter(out, color.green);
  AppendParameter(out, color.blue);
}

// Colours as the terminal's ANSI numbers: 30-37 foreground, 90-97 bright foreground, 40-47
// background. With only 8 colours, bold stands in for the bright half.
void AppendAnsiColors(std::string& out, int foreground, int background, ColorDepth depth) {
  const int ansiForeground = PcColorToAnsi(foreground);
  const bool bright = ansiForeground >= kFirstBrightColor;
  if (bright && depth == ColorDepth::Ansi16) {
    AppendParameter(out, 90 + ansiForeground - kFirstBrightColor);
  } else {
    AppendParameter(out, 30 + ansiForeground % kFirstBrightColor);
  }
  AppendParameter(out, 40 + PcColorToAnsi(background));
}

// A cursor position within the screen, or nowhere known: at the start of an update, and after a
// character in column 80, where terminals differ (pending wrap or not, autowrap or not).
using CursorIndex = std::optional<int>;

void AppendCursorMove(std::string& out, int index) {
  out += "\x1b[";
  AppendNumber(out, index / pc::kTextColumns + 1);
  out.push_back(';');
  AppendNumber(out, index % pc::kTextColumns + 1);
  out.push_back('H');
}

size_t CursorMoveLength(int index) {
  std::string move;
  AppendCursorMove(move, index);
  return move.size();
}

}  // namespace

std::string AttributeSgr(uint8_t attribute, ColorDepth depth) {
  const int foreground = attribute & kForegroundMask;
  const int background = attribute >> kBackgroundShift & kBackgroundMask;
  std::string sgr = "\x1b[0";
  if (depth == ColorDepth::Ansi8 && foreground >= kFirstBrightColor) AppendParameter(sgr, 1);
  if (attribute & kBlinkBit) AppendParameter(sgr, 5);
  if (depth == ColorDepth::TrueColor) {
    AppendRgb(sgr, 38, PcColorRgb(foreground));
    AppendRgb(sgr, 48, PcColorRgb(background));
  } else {
    AppendAnsiColors(sgr, foreground, background, depth);
  }
  sgr.push_back('m');
  return sgr;
}

OutputWriter::OutputWriter(TerminalCapabilities capabilities) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    attributeSgr_[code] = AttributeSgr(byte, capabilities.colorDepth);
    if (capabilities.utf8) {
      pc::AppendCp437AsUtf8(glyph_[code], byte);
    } else {
      glyph_[code].push_back(pc::Cp437ToAscii(byte));
    }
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
    out = "\x1b[0m\x1b[H";
    out.reserve(kFullDrawReserve);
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
      if (!resent) AppendCursorMove(out, index);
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
