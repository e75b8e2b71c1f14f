/*
 * Keeps a picture of the display current by redrawing as little as it can. Text goes through the
 * row record, which compares cells and names the rows to render; graphics copies the pixel spans
 * the adapter marked. Both paths first check that the kept frame still has the same size and
 * source, which either clears the change record or marks the whole picture.
 */
#include "pc/frame_updater.h"

#include <algorithm>

namespace pc {

// With no source, the next Resized call sees a mismatch whatever the size, so a full draw follows.
void FrameUpdater::Forget() {
  source_ = Source::kNone;
  rows_.Forget();
}

bool FrameUpdater::Resized(int width, int height, Source source) {
  if (source == source_ && width == frame_.width && height == frame_.height) {
    changed_.Clear();
    return false;
  }
  source_ = source;
  changed_.Reset(width, height);
  return true;
}

void FrameUpdater::Update(DisplayAdapter& display, const RenderOptions& options) {
  pixelsDrawn_ = 0;
  if (!options.overlay.empty()) {
    UpdateText(options.overlay, {}, options);
  } else if (!display.graphics()) {
    UpdateText(display.Cells(), {.columns = display.textColumns(), .rows = display.textRows()},
               options);
  } else {
    UpdatePixels(display);
  }
}

void FrameUpdater::UpdateText(std::span<const TextCell> cells, TextArea grid,
                              const RenderOptions& options) {
  const TextArea drawnGrid = DrawnGrid(grid, cells.size());
  const int rows = drawnGrid.rows;
  const int rowHeight = renderer_.font().height();
  if (Resized(drawnGrid.columns * renderer_.font().width(), rows * rowHeight, Source::kText)) {
    // The frame may have held graphics or another size since the cells were last compared, so
    // equal cells no longer prove its pixels right.
    rows_.Forget();
  }
  rows_.Take(cells, grid, options);
  if (rows_.changedCount() == 0) return;
  renderer_.RenderTextRows(cells, options, frame_, grid, rows_.rows());
  for (int row = 0; row < rows; ++row) {
    if (rows_.rows()[static_cast<size_t>(row)] == 0) continue;
    changed_.MarkLines(row * rowHeight, (row + 1) * rowHeight - 1);
  }
  pixelsDrawn_ = static_cast<uint64_t>(rows_.changedCount()) * rowHeight * frame_.width;
}

void FrameUpdater::UpdatePixels(DisplayAdapter& display) {
  const int width = display.pixelWidth();
  const int height = display.pixelHeight();
  const std::span<const uint8_t> pixels = display.Pixels();
  if (Resized(width, height, Source::kPixels)) {
    frame_.width = width;
    frame_.height = height;
    frame_.pixels.assign(pixels.begin(), pixels.end());
    pixelsDrawn_ = pixels.size();
    display.ClearDamage();
    return;
  }
  const PictureDamage& damage = display.damage();
  for (int y = damage.firstLine(); !damage.Empty() && y <= damage.lastLine(); ++y) {
    const std::optional<PictureDamage::Span> span = damage.Line(y);
    if (!span) continue;
    const auto from = static_cast<size_t>(y * width + span->firstX);
    const auto count = static_cast<size_t>(span->lastX - span->firstX + 1);
    std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(from), count,
                frame_.pixels.begin() + static_cast<ptrdiff_t>(from));
    changed_.MarkSpan(y, span->firstX, span->lastX);
    pixelsDrawn_ += count;
  }
  display.ClearDamage();
}

}  // namespace pc
