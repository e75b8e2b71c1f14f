#include "pc/display_adapter.h"

#include <algorithm>

namespace pc {

namespace {

// A scroll or clear in a graphics mode paints with the background of the fill attribute.
uint8_t BackgroundColor(TextCell fill) {
  return static_cast<uint8_t>(attribute::Background(fill.attribute));
}

}  // namespace

const DisplayMode* FindDisplayMode(int number) {
  auto found = std::find_if(kDisplayModes.begin(), kDisplayModes.end(),
                            [number](const DisplayMode& mode) { return mode.number == number; });
  return found == kDisplayModes.end() ? nullptr : &*found;
}

bool CanShow(DisplayClass display, int mode) {
  const DisplayMode* found = FindDisplayMode(mode);
  return found != nullptr && display >= found->neededClass;
}

DisplayAdapter::DisplayAdapter() : mode_(FindDisplayMode(kTextMode)) {
  BlankCells();
}

// Room for the biggest grid of any mode, so that the cells of every mode's rows are there.
void DisplayAdapter::BlankCells() {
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
  textSize_ = {};
  BlankCells();
  pixels_.assign(static_cast<size_t>(mode->pixelWidth) * mode->pixelHeight, 0);
  SetCursor(1, 1);
  ++pictureVersion_;
}

void DisplayAdapter::ScrollUp(int firstRow, int lastRow, TextCell fill) {
  auto first = cells_.begin() + Index(firstRow, 1);
  auto last = cells_.begin() + Index(lastRow + 1, 1);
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
  FillPixelRows(lastRow, lastRow, color);
}

void DisplayAdapter::FillPixelRows(int firstRow, int lastRow, uint8_t color) {
  const int lines = mode_->pixelLinesPerRow;
  std::fill(pixels_.begin() + PixelIndex(0, (firstRow - 1) * lines),
            pixels_.begin() + PixelIndex(0, lastRow * lines), color);
  ++pictureVersion_;
}

void DisplayAdapter::SetPixel(int x, int y, uint8_t color) {
  pixels_[PixelIndex(x, y)] = color & kColorMask;
  ++pictureVersion_;
}

void DisplayAdapter::FillPixelSpan(int y, int firstX, int lastX, uint8_t color) {
  auto line = pixels_.begin() + PixelIndex(0, y);
  std::fill(line + firstX, line + lastX + 1, static_cast<uint8_t>(color & kColorMask));
  ++pictureVersion_;
}

}  // namespace pc
