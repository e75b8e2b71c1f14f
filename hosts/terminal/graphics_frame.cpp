#include "hosts/terminal/graphics_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/inline_image.h"
#include "hosts/terminal/picture_regions.h"
#include "hosts/terminal/picture_view.h"
#include "hosts/terminal/png_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_query.h"
#include "pc/utf8.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The picture's shape on the PC's 4:3 screen, whatever its pixel count.
constexpr double kPictureAspect = 4.0 / 3.0;
// A terminal cell is about twice as high as it is wide where the terminal does not tell.
constexpr double kUsualCellAspect = 2.0;
// The most cells the picture is drawn into. A terminal that says it is bigger (no display is)
// gets the picture in that much of it, so what a frame costs stays within what a display can show.
constexpr int kMostColumns = 4096;
constexpr int kMostRows = 2048;
// The biggest picture in pixels, on either side; a terminal whose cells would make it bigger gets
// characters.
constexpr int kMostImagePixels = 8192;
// A changed part of a picture in pixels goes out in bands of at most this many of the terminal's
// pixels, so that a frame out of time stops between two of them.
constexpr long kMostBandPixels = 1L << 20;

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

// Where a picture in `protocol` goes.
FramePlacement PlaceFor(GraphicsProtocol protocol, int terminalColumns, int terminalRows,
                        const GraphicsOutputSettings& settings) {
  terminalColumns = std::min(terminalColumns, kMostColumns);
  terminalRows = std::min(terminalRows, kMostRows);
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

// Sixels are as big as their pixels, so without the cell size they cannot be fitted; a picture
// in pixels bigger than any display is drawn in characters.
GraphicsProtocol ProtocolInUse(const GraphicsOutputSettings& settings, int terminalColumns,
                               int terminalRows) {
  const GraphicsProtocol protocol = settings.protocol;
  if (protocol == GraphicsProtocol::Symbols) return protocol;
  if (!CellSizeKnown(settings)) {
    return protocol == GraphicsProtocol::Sixels ? GraphicsProtocol::Symbols : protocol;
  }
  const FramePlacement placement = PlaceFor(protocol, terminalColumns, terminalRows, settings);
  if (static_cast<long>(placement.columns) * settings.cellWidthPixels > kMostImagePixels ||
      static_cast<long>(placement.rows) * settings.cellHeightPixels > kMostImagePixels) {
    return GraphicsProtocol::Symbols;
  }
  return protocol;
}

// The image of a picture in pixels on the terminal: its size, the cell its top-left corner is in
// (counted from 0) and how far into that cell.
struct ImageGeometry {
  int width = 0;
  int height = 0;
  int column = 0;
  int row = 0;
  int offsetX = 0;
  int offsetY = 0;
  // kitty without the cell size: the picture at its own size, scaled by kitty to the cells.
  std::optional<KittyImage::Cells> scaledTo;
};

// Sixels cover the placement's cells exactly. kitty's image is as many of the cells' pixels as
// fit a whole number of them to each of the PC's text rows, so that a scroll of a text row moves
// whole lines of it; at the 4:3 shape, centred in the placement.
ImageGeometry ImageFor(GraphicsProtocol protocol, FramePlacement placement,
                       const GraphicsOutputSettings& settings, const pc::DisplayAdapter& display) {
  ImageGeometry image;
  image.column = placement.left;
  image.row = placement.top;
  if (!CellSizeKnown(settings)) {
    image.width = display.pixelWidth();
    image.height = display.pixelHeight();
    image.scaledTo = KittyImage::Cells{placement.columns, placement.rows};
    return image;
  }
  const int cellsWidth = placement.columns * settings.cellWidthPixels;
  const int cellsHeight = placement.rows * settings.cellHeightPixels;
  image.width = cellsWidth;
  image.height = cellsHeight;
  if (protocol != GraphicsProtocol::Kitty) return image;
  const int textRows = display.textRows();
  if (textRows > 0 && cellsHeight >= textRows) image.height = cellsHeight / textRows * textRows;
  image.width =
      std::clamp(static_cast<int>(std::lround(image.height * kPictureAspect)), 1, cellsWidth);
  const int spareX = (cellsWidth - image.width) / 2;
  const int spareY = (cellsHeight - image.height) / 2;
  image.column += spareX / settings.cellWidthPixels;
  image.row += spareY / settings.cellHeightPixels;
  image.offsetX = spareX % settings.cellWidthPixels;
  image.offsetY = spareY % settings.cellHeightPixels;
  return image;
}

// The pixels of an image `scaled` long that show some of pixels first..last of a picture
// `source` long (a pixel more each way than the nearest-neighbour scaling needs).
std::pair<int, int> ScaledSpan(int first, int last, int source, int scaled) {
  const auto scale = [&](int pixel) {
    return static_cast<int>(static_cast<int64_t>(pixel) * scaled / source);
  };
  return {std::max(0, scale(first) - 1), std::min(scaled - 1, scale(last + 1) + 1)};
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
  GraphicsProtocol protocol = GraphicsProtocol::Symbols;
  FramePlacement placement;
  // Something a frame ran out of time for is still to send.
  bool owed = false;

  // Symbols: the looks the terminal shows now, row by row, and the rows a frame ran out of time
  // for, which the next looks at whole.
  std::optional<CellPicture> cells;
  std::vector<CellLook> shown;
  std::vector<uint8_t> rowsOwed;

  // Pixels: the picture as the terminal shows it, at the picture's own size, so a frame sends
  // what differs from it and nothing else.
  std::vector<uint8_t> shownPixels;
  ImageGeometry image;
  KittyImage kitty;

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
  void AppendPixels(std::string& out, PictureView picture, const pc::PictureDamage* damage,
                    bool whole, Clock::time_point deadline);
  void MoveScrolled(std::string& out, pc::PictureDamage::Scroll scroll);
  void AppendRegion(std::string& out, PictureView picture, PixelRectangle region);
  bool AppendCheaperOfEachOrAll(std::string& out, PictureView picture,
                                const std::vector<PixelRectangle>& regions);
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
    image = ImageFor(protocol, placement, settings, display);
    owed = false;
    damage = nullptr;
  }
  std::string out;
  if (whole) {
    AppendBlackTerminal(out, std::min(terminalColumns, kMostColumns),
                        std::min(terminalRows, kMostRows), settings.colorDepth);
  }
  if (protocol == GraphicsProtocol::Symbols) {
    if (whole) {
      cells.emplace(pictureWidth, pictureHeight, placement.columns, placement.rows,
                    SymbolOptions(settings));
      shown.assign(static_cast<size_t>(placement.columns) * placement.rows, kBlackCell);
      rowsOwed.assign(static_cast<size_t>(placement.rows), 0);
    }
    AppendSymbols(out, ViewOf(display), damage, deadline);
  } else {
    AppendPixels(out, ViewOf(display), damage, whole, deadline);
  }
  if (!out.empty()) out += kResetColors;
  return out;
}

void GraphicsFrame::State::AppendSymbols(std::string& out, PictureView picture,
                                         const pc::PictureDamage* damage,
                                         Clock::time_point deadline) {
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
      writer.Put(row, column, look);
    }
  }
}

void GraphicsFrame::State::AppendPixels(std::string& out, PictureView picture,
                                        const pc::PictureDamage* damage, bool whole,
                                        Clock::time_point deadline) {
  if (protocol == GraphicsProtocol::Iterm2) {
    // iTerm2 cannot change part of an image: the whole picture, whenever it changed.
    if (!whole && damage && damage->Empty()) return;
    AppendCursorMove(out, placement.top + 1, placement.left + 1);
    AppendIterm2Image(out, IndexedPng(picture, image.width, image.height), placement.columns,
                      placement.rows);
    return;
  }
  if (whole) {
    // The terminal shows black now: an image of it for kitty, the cells cleared for sixels.
    shownPixels.assign(picture.pixels.size(), 0);
    if (protocol == GraphicsProtocol::Kitty) {
      static constexpr uint8_t kBlack[] = {0};
      AppendCursorMove(out, image.row + 1, image.column + 1);
      kitty.AppendPlace(out, IndexedPng({kBlack, 1, 1}, image.width, image.height), image.offsetX,
                        image.offsetY, image.scaledTo);
    }
  } else if (protocol == GraphicsProtocol::Kitty && damage && damage->scroll()) {
    MoveScrolled(out, *damage->scroll());
  }
  owed = false;
  const std::vector<PixelRectangle> regions = ChangedRegions(picture, shownPixels);
  if (protocol == GraphicsProtocol::Sixels && regions.size() > 1 &&
      AppendCheaperOfEachOrAll(out, picture, regions)) {
    return;
  }
  bool sentSome = false;
  for (const PixelRectangle region : regions) {
    // In bands of source lines, each a few of the terminal's pixels at most.
    const long scaledWidth =
        static_cast<long>(region.width()) * image.width / std::max(1, picture.width) + 2;
    const long linesPerBand =
        std::max(1L, kMostBandPixels * picture.height / std::max(1L, scaledWidth * image.height));
    for (int top = region.top; top <= region.bottom; top += static_cast<int>(linesPerBand)) {
      // At least one band a frame, so that even the slowest frames make progress.
      if (sentSome && Clock::now() >= deadline) {
        owed = true;
        return;
      }
      const int bottom = static_cast<int>(std::min<long>(region.bottom, top + linesPerBand - 1));
      AppendRegion(out, picture, {region.left, top, region.right, bottom});
      sentSome = true;
    }
  }
}

// Sixel images share their rows' cost: where the changes are many, as when the whole picture
// scrolled, one image around them all can cost less than one for each. Whichever is smaller
// goes, when both are small enough to make at once; false when they are not.
bool GraphicsFrame::State::AppendCheaperOfEachOrAll(std::string& out, PictureView picture,
                                                    const std::vector<PixelRectangle>& regions) {
  PixelRectangle all = regions.front();
  for (const PixelRectangle region : regions) {
    all = {std::min(all.left, region.left), std::min(all.top, region.top),
           std::max(all.right, region.right), std::max(all.bottom, region.bottom)};
  }
  const long scaledArea = static_cast<long>(all.width()) * image.width / picture.width *
                          all.height() * image.height / picture.height;
  if (scaledArea > kMostBandPixels) return false;
  std::string each;
  for (const PixelRectangle region : regions) AppendRegion(each, picture, region);
  std::string one;
  AppendRegion(one, picture, all);
  out += one.size() < each.size() ? one : each;
  return true;
}

// The part `region` of the picture (its own pixels) as the terminal gets it, and then shown.
void GraphicsFrame::State::AppendRegion(std::string& out, PictureView picture,
                                        PixelRectangle region) {
  const auto [left, right] = ScaledSpan(region.left, region.right, picture.width, image.width);
  const auto [top, bottom] = ScaledSpan(region.top, region.bottom, picture.height, image.height);
  if (protocol == GraphicsProtocol::Kitty) {
    const PixelRectangle part{left, top, right, bottom};
    kitty.AppendEdit(out, IndexedPng(picture, image.width, image.height, part), left, top,
                     part.width(), part.height());
  } else {
    // Sixels start at a cell's corner: the cells over the part, whole.
    const int cellWidth = settings.cellWidthPixels;
    const int cellHeight = settings.cellHeightPixels;
    const int firstColumn = left / cellWidth;
    const int firstRow = top / cellHeight;
    const int lastColumn = right / cellWidth;
    const int lastRow = bottom / cellHeight;
    AppendCursorMove(out, placement.top + firstRow + 1, placement.left + firstColumn + 1);
    AppendSixels(out, picture, image.width, image.height,
                 {firstColumn * cellWidth, firstRow * cellHeight, (lastColumn + 1) * cellWidth - 1,
                  (lastRow + 1) * cellHeight - 1});
  }
  for (int y = region.top; y <= region.bottom; ++y) {
    const size_t start = static_cast<size_t>(y) * picture.width + region.left;
    std::memcpy(&shownPixels[start], &picture.pixels[start], static_cast<size_t>(region.width()));
  }
}

// kitty moves what scrolled within its image, when the scroll is a whole number of the image's
// lines; the picture it then shows is what the frame's changes are looked for against.
void GraphicsFrame::State::MoveScrolled(std::string& out, pc::PictureDamage::Scroll scroll) {
  const long height = image.height;
  const long source = pictureHeight;
  const auto exact = [&](long line) { return line * height % source == 0; };
  if (!exact(scroll.firstLine) || !exact(scroll.lastLine + 1) || !exact(scroll.lines)) return;
  const int first = static_cast<int>(scroll.firstLine * height / source);
  const int end = static_cast<int>((scroll.lastLine + 1) * height / source);
  const int lines = static_cast<int>(scroll.lines * height / source);
  if (lines <= 0 || lines >= end - first) return;
  // In bands no higher than the move, so no copy overlaps its source, top to bottom, so each
  // band is copied before it is overwritten.
  for (int y = first; y + lines < end; y += lines) {
    kitty.AppendCopy(out, y + lines, y, image.width, std::min(lines, end - (y + lines)));
  }
  const size_t width = static_cast<size_t>(pictureWidth);
  std::memmove(&shownPixels[static_cast<size_t>(scroll.firstLine) * width],
               &shownPixels[static_cast<size_t>(scroll.firstLine + scroll.lines) * width],
               static_cast<size_t>(scroll.lastLine + 1 - scroll.firstLine - scroll.lines) * width);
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
  if (settings.protocol == GraphicsProtocol::Kitty) state_->kitty.AppendLeave(out);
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
