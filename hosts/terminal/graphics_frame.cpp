#include "hosts/terminal/graphics_frame.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/inline_image.h"
#include "hosts/terminal/picture_view.h"
#include "hosts/terminal/png_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/terminal_bytes.h"
#include "pc/utf8.h"

namespace host {

namespace {

// The picture's shape on the PC's 4:3 screen, whatever its pixel count.
constexpr double kPictureAspect = 4.0 / 3.0;
// A terminal cell is about twice as high as it is wide where the terminal does not tell.
constexpr double kUsualCellAspect = 2.0;

constexpr CellLook kBlackCell{};

bool CellSizeKnown(const GraphicsOutputSettings& settings) {
  return settings.cellWidthPixels > 0 && settings.cellHeightPixels > 0;
}

// Sixels are as big as their pixels, so without the cell size they cannot be fitted.
GraphicsProtocol ProtocolInUse(const GraphicsOutputSettings& settings) {
  if (settings.protocol == GraphicsProtocol::Sixels && !CellSizeKnown(settings)) {
    return GraphicsProtocol::Symbols;
  }
  return settings.protocol;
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
  return {symbols, settings.colorDepth != ColorDepth::Ansi8};
}

PictureView ViewOf(const pc::DisplayAdapter& display) {
  return {display.Pixels(), display.pixelWidth(), display.pixelHeight()};
}

// The whole terminal in black, so nothing of the text screen stays beside the picture.
void AppendBlackTerminal(std::string& out, int terminalColumns, int terminalRows,
                         ColorDepth depth) {
  AppendColors(out, 0, 0, depth);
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

  void Put(int row, int column, CellLook look) {
    const int terminalRow = placement_.top + row + 1;
    const int terminalColumn = placement_.left + column + 1;
    if (terminalRow != cursorRow_ || terminalColumn != cursorColumn_) {
      AppendCursorMove(out_, terminalRow, terminalColumn);
    }
    // A blank shows its background alone, whatever the foreground.
    const bool blank = look.shape == 0;
    if (background_ != look.background || (!blank && foreground_ != look.foreground)) {
      AppendColors(out_, look.foreground, look.background, depth_);
      foreground_ = look.foreground;
      background_ = look.background;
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

}  // namespace

FramePlacement PlaceFrame(int terminalColumns, int terminalRows,
                          const GraphicsOutputSettings& settings) {
  const GraphicsProtocol protocol = ProtocolInUse(settings);
  const bool cursorGoesBelow =
      protocol == GraphicsProtocol::Sixels || protocol == GraphicsProtocol::Iterm2;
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
  return {(terminalColumns - columns) / 2, (rowsAvailable - rows) / 2, columns, rows};
}

struct GraphicsFrame::State {
  // What the last frame was made for; nothing while the terminal's picture is unknown.
  bool valid = false;
  int terminalColumns = 0;
  int terminalRows = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  GraphicsOutputSettings settings;
  FramePlacement placement;

  std::optional<CellPicture> cells;
  // The looks the terminal shows now, row by row.
  std::vector<CellLook> shown;
  KittyImages kitty;

  bool SameFrame(const pc::DisplayAdapter& display, int columns, int rows,
                 const GraphicsOutputSettings& wanted) const {
    return valid && terminalColumns == columns && terminalRows == rows && settings == wanted &&
           pictureWidth == display.pixelWidth() && pictureHeight == display.pixelHeight();
  }

  // `damage` null: every pixel counts as changed.
  std::string Render(const pc::DisplayAdapter& display, int columns, int rows,
                     const GraphicsOutputSettings& wanted, const pc::PictureDamage* damage);
  void AppendSymbols(std::string& out, PictureView picture, const pc::PictureDamage* damage);
  void AppendPixels(std::string& out, PictureView picture, const pc::PictureDamage* damage,
                    bool whole);
};

std::string GraphicsFrame::State::Render(const pc::DisplayAdapter& display, int columns, int rows,
                                         const GraphicsOutputSettings& wanted,
                                         const pc::PictureDamage* damage) {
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
    placement = wantedPlacement;
    cells.emplace(pictureWidth, pictureHeight, placement.columns, placement.rows,
                  SymbolOptions(settings));
    damage = nullptr;
  }
  std::string out;
  if (whole) {
    AppendBlackTerminal(out, terminalColumns, terminalRows, settings.colorDepth);
    shown.assign(static_cast<size_t>(placement.columns) * placement.rows, kBlackCell);
  }
  if (ProtocolInUse(settings) == GraphicsProtocol::Symbols) {
    AppendSymbols(out, ViewOf(display), damage);
  } else {
    AppendPixels(out, ViewOf(display), damage, whole);
  }
  if (!out.empty()) out += kResetColors;
  return out;
}

void GraphicsFrame::State::AppendSymbols(std::string& out, PictureView picture,
                                         const pc::PictureDamage* damage) {
  CellWriter writer(out, placement, settings);
  for (int row = 0; row < placement.rows; ++row) {
    std::optional<std::pair<int, int>> changed{{0, placement.columns - 1}};
    if (damage) changed = cells->ChangedColumns(*damage, row);
    if (!changed) continue;
    for (int column = changed->first; column <= changed->second; ++column) {
      const CellLook look = cells->Look(picture.pixels, column, row);
      CellLook& before = shown[static_cast<size_t>(row) * placement.columns + column];
      if (look == before) continue;
      before = look;
      writer.Put(row, column, look);
    }
  }
}

void GraphicsFrame::State::AppendPixels(std::string& out, PictureView picture,
                                        const pc::PictureDamage* damage, bool whole) {
  const GraphicsProtocol protocol = ProtocolInUse(settings);
  if (protocol == GraphicsProtocol::Sixels) {
    // Only the cells under the change: the rest of the image stays as it is.
    std::optional<std::pair<int, int>> rows{{0, placement.rows - 1}};
    std::pair<int, int> columns{0, placement.columns - 1};
    if (damage) {
      rows = cells->ChangedRows(*damage);
      if (!rows) return;
      columns = {placement.columns, -1};
      for (int row = rows->first; row <= rows->second; ++row) {
        if (const auto changed = cells->ChangedColumns(*damage, row)) {
          columns = {std::min(columns.first, changed->first),
                     std::max(columns.second, changed->second)};
        }
      }
    }
    const int cellWidth = settings.cellWidthPixels;
    const int cellHeight = settings.cellHeightPixels;
    AppendCursorMove(out, placement.top + rows->first + 1, placement.left + columns.first + 1);
    AppendSixels(out, picture, placement.columns * cellWidth, placement.rows * cellHeight,
                 {columns.first * cellWidth, rows->first * cellHeight,
                  (columns.second + 1) * cellWidth - 1, (rows->second + 1) * cellHeight - 1});
    return;
  }
  if (!whole && damage && damage->Empty()) return;
  // The image as big as the cells it covers where their size is known, so the terminal shows it
  // pixel for pixel rather than blending its lines as it scales; else at the picture's own size.
  int width = picture.width;
  int height = picture.height;
  if (CellSizeKnown(settings)) {
    width = placement.columns * settings.cellWidthPixels;
    height = placement.rows * settings.cellHeightPixels;
  }
  const std::string png = IndexedPng(picture, width, height);
  AppendCursorMove(out, placement.top + 1, placement.left + 1);
  if (protocol == GraphicsProtocol::Kitty) {
    kitty.AppendFrame(out, png, placement.columns, placement.rows);
  } else {
    AppendIterm2Image(out, png, placement.columns, placement.rows);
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
         !display.damage().Empty();
}

std::string GraphicsFrame::Render(pc::DisplayAdapter& display, int terminalColumns,
                                  int terminalRows, const GraphicsOutputSettings& settings) {
  if (!NeedsRender(display, terminalColumns, terminalRows, settings)) return "";
  std::string out =
      state_->Render(display, terminalColumns, terminalRows, settings, &display.damage());
  display.ClearDamage();
  return out;
}

std::string GraphicsFrame::Leave(const GraphicsOutputSettings& settings) {
  std::string out;
  if (ProtocolInUse(settings) == GraphicsProtocol::Kitty) state_->kitty.AppendLeave(out);
  return out;
}

std::string RenderGraphicsFrame(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings) {
  if (!display.graphics()) return "";
  GraphicsFrame::State state;
  return state.Render(display, terminalColumns, terminalRows, settings, nullptr);
}

}  // namespace host
