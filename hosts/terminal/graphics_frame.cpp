#include "hosts/terminal/graphics_frame.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/cell_picture.h"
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
// Blanks written again rather than stepped over: three cost what a move to the fourth costs.
constexpr int kMostBlanksRewritten = 3;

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

// Writes cells where they go with as few cursor moves and colour changes as it can.
class CellWriter {
 public:
  CellWriter(std::string& out, FramePlacement placement, const GraphicsOutputSettings& settings)
      : out_(out),
        placement_(placement),
        depth_(settings.colorDepth),
        symbols_(SymbolOptions(settings).symbols) {}

  // `rowShown`: what the terminal shows of the cell's row, so that a short way over cells that
  // stay blank in the colour set is made by writing them again, which costs less than a move.
  void Put(int row, int column, CellLook look, const CellLook* rowShown) {
    const int terminalRow = placement_.top + row + 1;
    const int terminalColumn = placement_.left + column + 1;
    if (terminalRow == cursorRow_ && terminalColumn > cursorColumn_) {
      const int skipped = terminalColumn - cursorColumn_;
      if (skipped <= kMostBlanksRewritten &&
          std::all_of(rowShown + column - skipped, rowShown + column, [&](CellLook cell) {
            return cell.shape == 0 && cell.background == background_;
          })) {
        out_.append(static_cast<size_t>(skipped), ' ');
      } else {
        AppendCursorForward(out_, skipped);
      }
    } else if (terminalRow != cursorRow_ || terminalColumn != cursorColumn_) {
      AppendCursorMove(out_, terminalRow, terminalColumn);
    }
    // A blank shows its background alone, whatever the foreground.
    const bool blank = look.shape == 0;
    const bool newBackground = background_ != look.background;
    const bool newForeground = !blank && foreground_ != look.foreground;
    if (foreground_ < 0 || background_ < 0 || depth_ == ColorDepth::kAnsi8) {
      if (newBackground || newForeground) {
        AppendColors(out_, look.foreground, look.background, depth_);
        foreground_ = look.foreground;
        background_ = look.background;
      }
    } else {
      // Only what changes: most cells of a picture keep one of their neighbour's colours.
      AppendColorChange(out_, newForeground ? look.foreground : kKeepColor,
                        newBackground ? look.background : kKeepColor, depth_);
      if (newForeground) foreground_ = look.foreground;
      if (newBackground) background_ = look.background;
    }
    pc::AppendUtf8(out_, CellCharacter(look, symbols_));
    cursorRow_ = terminalRow;
    cursorColumn_ = terminalColumn + 1;
  }

 private:
  std::string& out_;
  FramePlacement placement_;
  ColorDepth depth_;
  CellSymbols symbols_;
  // Where the cursor stands and the colours in effect, -1 while unknown.
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
  int foreground_ = -1;
  int background_ = -1;
};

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

// The rows of cells the terminal can move the symbols up by for `damage`'s scroll: a scroll whose
// lines and region are whole rows of cells (the bubbles' text row of 16 lines where the picture is
// 30, 60 or 90 rows high), so every cell that moved looks as it did that many places lower.
// Nothing where there is no such scroll, or on a terminal that would bring in rows of its own
// colour.
struct CellScroll {
  int firstRow;
  int lastRow;
  int rows;
};
std::optional<CellScroll> ScrollInCells(const pc::PictureDamage* damage, int pictureHeight,
                                        int rows, bool erasesInBackground) {
  if (damage == nullptr || !erasesInBackground) return std::nullopt;
  const std::optional<pc::PictureDamage::Scroll> scroll = damage->scroll();
  if (!scroll || scroll->lines <= 0) return std::nullopt;
  auto wholeRows = [&](int lines) {
    return static_cast<int64_t>(lines) * rows % pictureHeight == 0;
  };
  auto inRows = [&](int lines) {
    return static_cast<int>(static_cast<int64_t>(lines) * rows / pictureHeight);
  };
  if (!wholeRows(scroll->firstLine) || !wholeRows(scroll->lastLine + 1) ||
      !wholeRows(scroll->lines)) {
    return std::nullopt;
  }
  const CellScroll cells{inRows(scroll->firstLine), inRows(scroll->lastLine + 1) - 1,
                         inRows(scroll->lines)};
  if (cells.rows > cells.lastRow - cells.firstRow) return std::nullopt;
  return cells;
}

}  // namespace

void GraphicsFrame::State::AppendSymbols(std::string& out, PictureView picture,
                                         const pc::PictureDamage* damage,
                                         Clock::time_point deadline) {
  const std::optional<CellScroll> scroll =
      ScrollInCells(damage, pictureHeight, placement.rows, settings.erasesInBackground);
  if (scroll) {
    // The terminal scrolls those rows within a region of their own (what comes in at the bottom
    // erased in black), and only the cells that differ after are sent.
    AppendColors(out, 0, 0, settings.colorDepth);
    out += "\x1b[";
    out += std::to_string(placement.top + scroll->firstRow + 1) + ";" +
           std::to_string(placement.top + scroll->lastRow + 1) + "r";
    AppendCursorMove(out, placement.top + scroll->lastRow + 1, 1);
    for (int row = 0; row < scroll->rows; ++row) out += kIndex;
    out += kWholeScreenScrolls;
    const auto columns = static_cast<ptrdiff_t>(placement.columns);
    const auto first = shown.begin() + scroll->firstRow * columns;
    const auto end = shown.begin() + (scroll->lastRow + 1) * columns;
    std::move(first + scroll->rows * columns, end, first);
    std::fill(end - scroll->rows * columns, end, kBlackCell);
    const auto firstOwed = rowsOwed.begin() + scroll->firstRow;
    const auto endOwed = rowsOwed.begin() + scroll->lastRow + 1;
    std::move(firstOwed + scroll->rows, endOwed, firstOwed);
    std::fill(endOwed - scroll->rows, endOwed, 0);
  }
  CellWriter writer(out, placement, settings);
  owed = false;
  for (int row = 0; row < placement.rows; ++row) {
    uint8_t& rowOwed = rowsOwed[static_cast<size_t>(row)];
    std::optional<std::pair<int, int>> changed{{0, placement.columns - 1}};
    if (damage && !rowOwed) changed = cells->ChangedColumns(*damage, row);
    if (!changed) continue;
    // Out of time: the row is looked at whole by the next frame, whatever its damage was.
    if (Clock::now() >= deadline) {
      rowOwed = 1;
      owed = true;
      continue;
    }
    rowOwed = 0;
    for (int column = changed->first; column <= changed->second; ++column) {
      const CellLook look = cells->Look(picture.pixels, column, row);
      CellLook& before = shown[static_cast<size_t>(row) * placement.columns + column];
      if (look == before) continue;
      before = look;
      writer.Put(row, column, look, &shown[static_cast<size_t>(row) * placement.columns]);
    }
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
