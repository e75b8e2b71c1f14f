/*
 * Carries out the changes to the adapter's text cells and pixel plane. A mode or size switch
 * rebuilds both and homes the cursor; scrolls and row fills always change the cells, and in a
 * graphics mode the matching pixel lines too. Pixel changes leave two traces for a host: the
 * damage record says where colours differ, and the picture version rises with each write, even one
 * that changes no colour.
 */
#include "pc/display_adapter.h"

#include <algorithm>

namespace pc {

namespace {

// A scroll or clear in a graphics mode paints with the background of the fill attribute.
uint8_t BackgroundColor(TextCell fill) {
  return static_cast<uint8_t>(attribute::Background(fill.attribute));
}

}  // namespace

// The pointer leads into the constant mode table, so it stays valid for the whole run and mode_
// can keep it.
const DisplayMode* FindDisplayMode(int number) {
  auto found = std::find_if(kDisplayModes.begin(), kDisplayModes.end(),
                            [number](const DisplayMode& mode) { return mode.number == number; });
  return found == kDisplayModes.end() ? nullptr : &*found;
}

bool CanShow(DisplayClass display, int mode) {
  const DisplayMode* found = FindDisplayMode(mode);
  // Relies on DisplayClass being declared from least to most able: kEga passes for mode 9 but not
  // for mode 12, which needs kVga.
  return found != nullptr && display >= found->neededClass;
}

DisplayAdapter::DisplayAdapter() : mode_(FindDisplayMode(kTextMode)) {
  BlankCells();
}

// Room for the biggest grid of any mode, so that the cells of every mode's rows are there.
void DisplayAdapter::BlankCells() {
  // In a graphics mode TextCellCount is 80 x 25 = 2000, yet the 640 x 480 grid has 30 rows, so
  // 2400 cells are kept.
  const size_t count = std::max(TextCellCount(), size_t{kTextColumns} * kMostTextRows);
  cells_.assign(count, TextCell{});
}

void DisplayAdapter::SetTextSize(int columns, int rows) {
  mode_ = FindDisplayMode(kTextMode);
  textSize_ = {std::max(columns, 1), std::max(rows, 1)};
  BlankCells();
  pixels_.clear();
  SetCursor(1, 1);
  ++pictureVersion_;
}

void DisplayAdapter::SetMode(int number) {
  const DisplayMode* mode = FindDisplayMode(number);
  if (mode == nullptr) return;
  mode_ = mode;
  // Back to 80 x 25 before BlankCells, which takes its count from the size in the text mode.
  textSize_ = {};
  BlankCells();
  pixels_.assign(static_cast<size_t>(mode->pixelWidth) * mode->pixelHeight, 0);
  SetCursor(1, 1);
  damage_.Reset(mode->pixelWidth, mode->pixelHeight);
  ++pictureVersion_;
}

void DisplayAdapter::ScrollUp(int firstRow, int lastRow, TextCell fill) {
  auto first = cells_.begin() + Index(firstRow, 1);
  auto last = cells_.begin() + Index(lastRow + 1, 1);
  // Copying forwards is right for this overlap because the target starts before the source. With
  // firstRow equal to lastRow nothing is copied and the row is just filled.
  std::copy(first + textColumns(), last, first);
  std::fill(cells_.begin() + Index(lastRow, 1), last, fill);
  if (graphics()) ScrollPixelRowsUp(firstRow, lastRow, BackgroundColor(fill));
}

void DisplayAdapter::FillRows(int firstRow, int lastRow, TextCell fill) {
  std::fill(cells_.begin() + Index(firstRow, 1), cells_.begin() + Index(lastRow + 1, 1), fill);
  if (graphics()) FillPixelRows(firstRow, lastRow, BackgroundColor(fill));
}

void DisplayAdapter::ScrollPixelRowsUp(int firstRow, int lastRow, uint8_t color) {
  const int lines = mode_->pixelLinesPerRow;
  auto first = pixels_.begin() + PixelIndex(0, (firstRow - 1) * lines);
  auto last = pixels_.begin() + PixelIndex(0, lastRow * lines);
  std::copy(first + PixelIndex(0, lines), last, first);
  damage_.MarkScroll((firstRow - 1) * lines, lastRow * lines - 1, lines);
  FillPixelRows(lastRow, lastRow, color);
}

void DisplayAdapter::FillPixelRows(int firstRow, int lastRow, uint8_t color) {
  const int lines = mode_->pixelLinesPerRow;
  std::fill(pixels_.begin() + PixelIndex(0, (firstRow - 1) * lines),
            pixels_.begin() + PixelIndex(0, lastRow * lines), color);
  damage_.MarkLines((firstRow - 1) * lines, lastRow * lines - 1);
  ++pictureVersion_;
}

// A pixel written with the colour it has is no change: an outline drawn over itself sends nothing.
void DisplayAdapter::SetPixel(int x, int y, uint8_t color) {
  uint8_t& pixel = pixels_[PixelIndex(x, y)];
  const auto painted = static_cast<uint8_t>(color & kColorMask);
  if (pixel != painted) damage_.MarkSpan(y, x, x);
  pixel = painted;
  ++pictureVersion_;
}

void DisplayAdapter::FillPixelSpan(int y, int firstX, int lastX, uint8_t color) {
  const auto painted = static_cast<uint8_t>(color & kColorMask);
  uint8_t* line = &pixels_[PixelIndex(0, y)];
  // Starts as an empty range: for 10 to 20 it is 21 and 9, so a span already in this colour marks
  // no damage. Changes at 12 and 15 alone mark 12 to 15 as one span.
  int firstChanged = lastX + 1;
  int lastChanged = firstX - 1;
  for (int x = firstX; x <= lastX; ++x) {
    if (line[x] == painted) continue;
    firstChanged = std::min(firstChanged, x);
    lastChanged = x;
    line[x] = painted;
  }
  if (firstChanged <= lastChanged) damage_.MarkSpan(y, firstChanged, lastChanged);
  ++pictureVersion_;
}

}  // namespace pc
