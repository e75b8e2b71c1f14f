#include "hosts/terminal/graphics_frame.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/cell_writer.h"
#include "hosts/terminal/picture_view.h"
#include "hosts/terminal/pixel_frame.h"
#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_query.h"
#include "pc/utf8.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A terminal cell is about twice as high as it is wide where the terminal does not tell.
constexpr double kUsualCellAspect = 2.0;
// The biggest picture in pixels, on either side; a terminal whose cells would make it bigger gets
// characters.
constexpr int kMostImagePixels = 8192;

constexpr CellLook kBlackCell{};

bool CellSizeKnown(const GraphicsOutputSettings& settings) {
  return PlausibleCellSize(settings.cellWidthPixels, settings.cellHeightPixels);
}

double CellAspect(const GraphicsOutputSettings& settings) {
  if (!CellSizeKnown(settings)) return kUsualCellAspect;
  return static_cast<double>(settings.cellHeightPixels) / settings.cellWidthPixels;
}

CellPicture::Options SymbolOptions(const GraphicsOutputSettings& settings) {
  CellSymbols symbols = CellSymbols::kQuadrants;
  if (!settings.utf8) {
    symbols = CellSymbols::kAscii;
  } else if (settings.sextants) {
    symbols = CellSymbols::kSextants;
  }
  return {symbols, settings.colorDepth != ColorDepth::kAnsi8};
}

PictureView ViewOf(const pc::DisplayAdapter& display) {
  return {display.Pixels(), display.pixelWidth(), display.pixelHeight()};
}

// The whole terminal in black, so nothing of the text screen stays beside the picture.
void AppendBlackTerminal(std::string& out, int terminalColumns, int terminalRows,
                         const GraphicsOutputSettings& settings) {
  AppendColors(out, 0, 0, settings.colorDepth);
  if (settings.erasesInBackground) {
    out += kCursorHome;
    out += "\x1b[2J";
    return;
  }
  for (int row = 1; row <= terminalRows; ++row) {
    AppendCursorMove(out, row, 1);
    out.append(static_cast<size_t>(terminalColumns), ' ');
  }
}

// Where a picture in `protocol` goes.
FramePlacement PlaceFor(GraphicsProtocol protocol, int terminalColumns, int terminalRows,
                        const GraphicsOutputSettings& settings) {
  terminalColumns = std::min(terminalColumns, kMostTerminalColumns);
  terminalRows = std::min(terminalRows, kMostTerminalRows);
  const bool cursorGoesBelow =
      protocol == GraphicsProtocol::kSixels || protocol == GraphicsProtocol::kIterm2;
  const int rowsAvailable = cursorGoesBelow ? terminalRows - 1 : terminalRows;
  if (terminalColumns < 1 || rowsAvailable < 1) return {};
  // How many cells wide the picture is for every cell it is high.
  const double columnsPerRow = kPictureAspect * CellAspect(settings);
  int columns = static_cast<int>(std::lround(rowsAvailable * columnsPerRow));
  int rows = rowsAvailable;
  if (columns > terminalColumns) {
    columns = terminalColumns;
    rows = std::max(1, static_cast<int>(std::lround(terminalColumns / columnsPerRow)));
  }
  columns = std::max(1, columns);
  if (protocol == GraphicsProtocol::kSixels && CellSizeKnown(settings)) {
    // Within the largest image the terminal draws, a whole cell smaller at a time, at 4:3.
    const int mostColumns =
        settings.sixelMostWidth > 0 ? settings.sixelMostWidth / settings.cellWidthPixels : columns;
    const int mostRows =
        settings.sixelMostHeight > 0 ? settings.sixelMostHeight / settings.cellHeightPixels : rows;
    if (columns > mostColumns || rows > mostRows) {
      rows = std::min(rows, mostRows);
      columns = std::min(mostColumns, static_cast<int>(std::lround(rows * columnsPerRow)));
      rows = std::min(rows, static_cast<int>(std::lround(columns / columnsPerRow)));
      if (columns < 1 || rows < 1) return {};
    }
  }
  return {(terminalColumns - columns) / 2, (rowsAvailable - rows) / 2, columns, rows};
}

// Sixels are as big as their pixels, so without the cell size they cannot be fitted; a picture
// in pixels bigger than any display is drawn in characters.
GraphicsProtocol ProtocolInUse(const GraphicsOutputSettings& settings, int terminalColumns,
                               int terminalRows) {
  const GraphicsProtocol protocol = settings.protocol;
  if (protocol == GraphicsProtocol::kSymbols) return protocol;
  if (!CellSizeKnown(settings)) {
    return protocol == GraphicsProtocol::kSixels ? GraphicsProtocol::kSymbols : protocol;
  }
  const FramePlacement placement = PlaceFor(protocol, terminalColumns, terminalRows, settings);
  if (placement.columns < 1 || placement.rows < 1) return GraphicsProtocol::kSymbols;
  if (static_cast<long>(placement.columns) * settings.cellWidthPixels > kMostImagePixels ||
      static_cast<long>(placement.rows) * settings.cellHeightPixels > kMostImagePixels) {
    return GraphicsProtocol::kSymbols;
  }
  return protocol;
}

}  // namespace

FramePlacement PlaceFrame(int terminalColumns, int terminalRows,
                          const GraphicsOutputSettings& settings) {
  return PlaceFor(ProtocolInUse(settings, terminalColumns, terminalRows), terminalColumns,
                  terminalRows, settings);
}

struct GraphicsFrame::State {
  // What the last frame was made for; nothing while the terminal's picture is unknown.
  bool valid = false;
  int terminalColumns = 0;
  int terminalRows = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  GraphicsOutputSettings settings;
  GraphicsProtocol protocol = GraphicsProtocol::kSymbols;
  FramePlacement placement;
  // Something a frame ran out of time for is still to send.
  bool owed = false;

  // Symbols: the looks the terminal shows now, row by row, and the rows a frame ran out of time
  // for, which the next looks at whole.
  std::optional<CellPicture> cells;
  std::vector<CellLook> shown;
  std::vector<uint8_t> rowsOwed;

  // Pixels: what the terminal shows of them.
  PixelFrame pixels;

  bool SameFrame(const pc::DisplayAdapter& display, int columns, int rows,
                 const GraphicsOutputSettings& wanted) const {
    return valid && terminalColumns == columns && terminalRows == rows && settings == wanted &&
           pictureWidth == display.pixelWidth() && pictureHeight == display.pixelHeight();
  }

  // `damage` null: every pixel counts as changed. What does not fit before `deadline` is owed.
  std::string Render(const pc::DisplayAdapter& display, int columns, int rows,
                     const GraphicsOutputSettings& wanted, const pc::PictureDamage* damage,
                     Clock::time_point deadline);
  void AppendSymbols(std::string& out, PictureView picture, const pc::PictureDamage* damage,
                     Clock::time_point deadline);
};

std::string GraphicsFrame::State::Render(const pc::DisplayAdapter& display, int columns, int rows,
                                         const GraphicsOutputSettings& wanted,
                                         const pc::PictureDamage* damage,
                                         Clock::time_point deadline) {
  const FramePlacement wantedPlacement = PlaceFrame(columns, rows, wanted);
  if (wantedPlacement.columns == 0) return "";
  const bool whole = !SameFrame(display, columns, rows, wanted);
  if (whole) {
    valid = true;
    terminalColumns = columns;
    terminalRows = rows;
    pictureWidth = display.pixelWidth();
    pictureHeight = display.pixelHeight();
    settings = wanted;
    protocol = ProtocolInUse(wanted, columns, rows);
    placement = wantedPlacement;
    if (protocol != GraphicsProtocol::kSymbols)
      pixels.Start(protocol, placement, settings, display);
    owed = false;
    damage = nullptr;
  }
  std::string out;
  if (whole) {
    AppendBlackTerminal(out, std::min(terminalColumns, kMostTerminalColumns),
                        std::min(terminalRows, kMostTerminalRows), settings);
  }
  if (protocol == GraphicsProtocol::kSymbols) {
    if (whole) {
      cells.emplace(pictureWidth, pictureHeight, placement.columns, placement.rows,
                    SymbolOptions(settings));
      shown.assign(static_cast<size_t>(placement.columns) * placement.rows, kBlackCell);
      rowsOwed.assign(static_cast<size_t>(placement.rows), 0);
    }
    AppendSymbols(out, ViewOf(display), damage, deadline);
  } else {
    owed = pixels.Append(out, ViewOf(display), damage, deadline);
  }
  if (!out.empty()) out += kResetColors;
  return out;
}

namespace {

// A way to bring the symbols up to date: the terminal first moves rows firstRow..lastRow up by
// `rows` (none: 0), and the cells that differ after are sent.
struct CellScroll {
  int firstRow = 0;
  int lastRow = -1;
  int rows = 0;
  // What the terminal shows at a cell once it has moved, given what it showed before.
  size_t ShownBefore(int row, int column, int columns) const {
    const int from = row >= firstRow && row <= lastRow ? row + rows : row;
    return static_cast<size_t>(from) * columns + column;
  }
  bool BroughtIn(int row) const { return rows > 0 && row > lastRow - rows && row <= lastRow; }
};

// The ways worth weighing for `damage`: none, and where the picture scrolled on a terminal that
// erases in the colour set (what comes in at the bottom then is black), a move of the rows of
// cells over the scroll by the whole rows nearest its lines on each side. Where the lines are
// whole rows (the bubbles' text row of 16 lines where the picture is 30, 60 or 90 rows high)
// every cell that moved looks as it did; elsewhere many still do (an outline's upright sides).
std::vector<CellScroll> ScrollsToWeigh(const pc::PictureDamage* damage, const CellPicture& cells,
                                       int pictureHeight, bool erasesInBackground) {
  std::vector<CellScroll> ways{CellScroll{}};
  if (damage == nullptr || !erasesInBackground) return ways;
  const std::optional<pc::PictureDamage::Scroll> scroll = damage->scroll();
  if (!scroll || scroll->lines <= 0) return ways;
  const auto [firstRow, lastRow] = cells.RowsOver(scroll->firstLine, scroll->lastLine);
  const int64_t scaled = static_cast<int64_t>(scroll->lines) * cells.rows();
  auto wholeRows = [&](int lines) {
    return static_cast<int64_t>(lines) * cells.rows() % pictureHeight == 0;
  };
  // Where lines and region are whole rows, the move alone is worth weighing: every cell that
  // moved looks as it did, and weighing the others would cost a huge terminal a third more work.
  if (wholeRows(scroll->firstLine) && wholeRows(scroll->lastLine + 1) && wholeRows(scroll->lines) &&
      scaled / pictureHeight <= lastRow - firstRow) {
    return {CellScroll{firstRow, lastRow, static_cast<int>(scaled / pictureHeight)}};
  }
  for (const int64_t rows :
       {scaled / pictureHeight, (scaled + pictureHeight - 1) / pictureHeight}) {
    if (rows <= 0 || rows > lastRow - firstRow || rows == ways.back().rows) continue;
    ways.push_back({firstRow, lastRow, static_cast<int>(rows)});
  }
  return ways;
}

// The terminal moves the rows within a region of their own, what comes in at the bottom erased
// in black; the cursor is left at the top left, both colours black.
void AppendCellScroll(std::string& out, CellScroll scroll, FramePlacement placement,
                      ColorDepth depth) {
  AppendColors(out, 0, 0, depth);
  out += "\x1b[";
  out += std::to_string(placement.top + scroll.firstRow + 1) + ";" +
         std::to_string(placement.top + scroll.lastRow + 1) + "r";
  AppendCursorMove(out, placement.top + scroll.lastRow + 1, 1);
  for (int row = 0; row < scroll.rows; ++row) out += kIndex;
  out += kWholeScreenScrolls;
}

}  // namespace

void GraphicsFrame::State::AppendSymbols(std::string& out, PictureView picture,
                                         const pc::PictureDamage* damage,
                                         Clock::time_point deadline) {
  const std::vector<CellScroll> ways =
      ScrollsToWeigh(damage, *cells, pictureHeight, settings.erasesInBackground);
  const int columns = placement.columns;
  auto shownAfter = [&](const CellScroll& way, int row, int column) {
    return way.BroughtIn(row) ? kBlackCell : shown[way.ShownBefore(row, column, columns)];
  };
  // The cells that differ after each way, row by row; the looks are made once for all of them.
  std::vector<std::vector<CellChange>> changes(ways.size());
  std::vector<CellLook> rowLooks;
  rowLooks.reserve(static_cast<size_t>(columns));
  enum class Looked : uint8_t { kNo, kYes, kNoTime };
  std::vector<Looked> looked(static_cast<size_t>(placement.rows), Looked::kNo);
  owed = false;
  for (int row = 0; row < placement.rows; ++row) {
    std::optional<std::pair<int, int>> changed{{0, columns - 1}};
    if (damage && !rowsOwed[static_cast<size_t>(row)])
      changed = cells->ChangedColumns(*damage, row);
    if (!changed) continue;
    // Out of time: the row is looked at whole by the next frame, whatever its damage was.
    if (Clock::now() >= deadline) {
      looked[static_cast<size_t>(row)] = Looked::kNoTime;
      owed = true;
      continue;
    }
    looked[static_cast<size_t>(row)] = Looked::kYes;
    // The row's looks once, then set against what each way leaves in the row: what the row of
    // cells it moves up showed before, or black where it brings a row in.
    rowLooks.resize(static_cast<size_t>(changed->second - changed->first + 1));
    for (size_t i = 0; i < rowLooks.size(); ++i) {
      rowLooks[i] = cells->Look(picture.pixels, changed->first + static_cast<int>(i), row);
    }
    for (size_t way = 0; way < ways.size(); ++way) {
      const bool black = ways[way].BroughtIn(row);
      const CellLook* before =
          black ? nullptr : &shown[ways[way].ShownBefore(row, changed->first, columns)];
      for (size_t i = 0; i < rowLooks.size(); ++i) {
        if (rowLooks[i] != (black ? kBlackCell : before[i])) {
          changes[way].push_back({row, changed->first + static_cast<int>(i), rowLooks[i]});
        }
      }
    }
  }

  // Each way written out whole, and the shortest sent; a way whose characters alone would take
  // as many bytes as the shortest so far is not written at all.
  const CellOutput output{placement, std::min(terminalColumns, kMostTerminalColumns),
                          settings.colorDepth, SymbolOptions(settings).symbols};
  std::vector<std::pair<size_t, size_t>> byLeastBytes;  // the least bytes, the way
  for (size_t way = 0; way < ways.size(); ++way) {
    byLeastBytes.emplace_back(ways.size() > 1 ? LeastBytes(changes[way], output.symbols) : 0, way);
  }
  std::sort(byLeastBytes.begin(), byLeastBytes.end());
  auto write = [&](std::string& into, size_t way) {
    if (ways[way].rows > 0) AppendCellScroll(into, ways[way], placement, settings.colorDepth);
    const UnchangedLook unchanged = [&](int row, int column) {
      return shownAfter(ways[way], row, column);
    };
    AppendCellChanges(into, changes[way], OrderByColours(changes[way]), unchanged, output,
                      ways[way].rows > 0);
  };
  size_t chosen = byLeastBytes.front().second;
  if (ways.size() == 1) {
    write(out, chosen);
  } else {
    std::string best;
    for (const auto& [leastBytes, way] : byLeastBytes) {
      if (way != chosen && leastBytes >= best.size()) continue;
      std::string written;
      write(written, way);
      if (way == chosen || written.size() < best.size()) {
        best = std::move(written);
        chosen = way;
      }
    }
    out += best;
  }

  // What the terminal shows now, and which of its rows the next frame looks at whole.
  const CellScroll& way = ways[chosen];
  if (way.rows > 0) {
    const auto first = shown.begin() + way.firstRow * static_cast<ptrdiff_t>(columns);
    const auto end = shown.begin() + (way.lastRow + 1) * static_cast<ptrdiff_t>(columns);
    std::move(first + way.rows * static_cast<ptrdiff_t>(columns), end, first);
    std::fill(end - way.rows * static_cast<ptrdiff_t>(columns), end, kBlackCell);
    const auto firstOwed = rowsOwed.begin() + way.firstRow;
    const auto endOwed = rowsOwed.begin() + way.lastRow + 1;
    std::move(firstOwed + way.rows, endOwed, firstOwed);
    std::fill(endOwed - way.rows, endOwed, 0);
  }
  for (const CellChange& change : changes[chosen]) {
    shown[static_cast<size_t>(change.row) * columns + change.column] = change.look;
  }
  for (int row = 0; row < placement.rows; ++row) {
    const Looked rowLooked = looked[static_cast<size_t>(row)];
    if (rowLooked != Looked::kNo) rowsOwed[static_cast<size_t>(row)] = rowLooked == Looked::kNoTime;
  }
}

GraphicsFrame::GraphicsFrame() : state_(std::make_unique<State>()) {}

GraphicsFrame::~GraphicsFrame() = default;

void GraphicsFrame::Invalidate() {
  state_->valid = false;
}

bool GraphicsFrame::NeedsRender(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings) const {
  if (!display.graphics()) return false;
  return !state_->SameFrame(display, terminalColumns, terminalRows, settings) ||
         !display.damage().Empty() || state_->owed;
}

std::string GraphicsFrame::Render(pc::DisplayAdapter& display, int terminalColumns,
                                  int terminalRows, const GraphicsOutputSettings& settings,
                                  std::chrono::steady_clock::time_point deadline) {
  if (!NeedsRender(display, terminalColumns, terminalRows, settings)) return "";
  std::string out =
      state_->Render(display, terminalColumns, terminalRows, settings, &display.damage(), deadline);
  display.ClearDamage();
  return out;
}

std::string GraphicsFrame::Leave(const GraphicsOutputSettings& settings) {
  std::string out;
  if (settings.protocol == GraphicsProtocol::kKitty) state_->pixels.AppendLeave(out);
  return out;
}

std::string RenderGraphicsFrame(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings) {
  if (!display.graphics()) return "";
  GraphicsFrame::State state;
  return state.Render(display, terminalColumns, terminalRows, settings, nullptr,
                      Clock::time_point::max());
}

}  // namespace host
