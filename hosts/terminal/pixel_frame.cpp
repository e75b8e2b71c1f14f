#include "hosts/terminal/pixel_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosts/terminal/picture_regions.h"
#include "hosts/terminal/png_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_query.h"

namespace host {

namespace {

// A changed part of a picture in pixels goes out in bands of at most this many of the terminal's
// pixels, so that a frame out of time stops between two of them.
constexpr long kMostBandPixels = 1L << 20;

// The pixels of an image `scaled` long that show some of pixels first..last of a picture
// `source` long (a pixel more each way than the nearest-neighbour scaling needs).
std::pair<int, int> ScaledSpan(int first, int last, int source, int scaled) {
  const auto scale = [&](int pixel) {
    return static_cast<int>(static_cast<int64_t>(pixel) * scaled / source);
  };
  return {std::max(0, scale(first) - 1), std::min(scaled - 1, scale(last + 1) + 1)};
}

}  // namespace

// Sixels cover the placement's cells exactly. kitty's image is as many of the cells' pixels as
// fit a whole number of them to each of the PC's text rows, so that a scroll of a text row moves
// whole lines of it; at the 4:3 shape, centred in the placement.
ImageGeometry ImageFor(GraphicsProtocol protocol, FramePlacement placement,
                       const GraphicsOutputSettings& settings, const pc::DisplayAdapter& display) {
  ImageGeometry image;
  image.column = placement.left;
  image.row = placement.top;
  if (!PlausibleCellSize(settings.cellWidthPixels, settings.cellHeightPixels)) {
    image.width = display.pixelWidth();
    image.height = display.pixelHeight();
    image.scaledTo = KittyImage::Cells{placement.columns, placement.rows};
    return image;
  }
  const int cellsWidth = placement.columns * settings.cellWidthPixels;
  const int cellsHeight = placement.rows * settings.cellHeightPixels;
  image.width = cellsWidth;
  image.height = cellsHeight;
  if (protocol != GraphicsProtocol::kKitty) return image;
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

void PixelFrame::Start(GraphicsProtocol protocol, FramePlacement placement,
                       const GraphicsOutputSettings& settings, const pc::DisplayAdapter& display) {
  protocol_ = protocol;
  placement_ = placement;
  cellWidth_ = settings.cellWidthPixels;
  cellHeight_ = settings.cellHeightPixels;
  pictureWidth_ = display.pixelWidth();
  pictureHeight_ = display.pixelHeight();
  image_ = ImageFor(protocol, placement, settings, display);
  started_ = true;
}

bool PixelFrame::Append(std::string& out, PictureView picture, const pc::PictureDamage* damage,
                        Clock::time_point deadline) {
  const bool whole = started_;
  started_ = false;
  if (protocol_ == GraphicsProtocol::kIterm2) {
    // iTerm2 cannot change part of an image: the whole picture, whenever it changed.
    if (!whole && damage && damage->Empty()) return false;
    AppendCursorMove(out, placement_.top + 1, placement_.left + 1);
    AppendIterm2Image(out, IndexedPng(picture, image_.width, image_.height), placement_.columns,
                      placement_.rows);
    return false;
  }
  if (whole) {
    // The terminal shows black now: an image of it for kitty, the cells cleared for sixels.
    shownPixels_.assign(picture.pixels.size(), 0);
    if (protocol_ == GraphicsProtocol::kKitty) {
      static constexpr uint8_t kBlack[] = {0};
      AppendCursorMove(out, image_.row + 1, image_.column + 1);
      kitty_.AppendPlace(out, IndexedPng({kBlack, 1, 1}, image_.width, image_.height),
                         image_.offsetX, image_.offsetY, image_.scaledTo);
    }
  } else if (protocol_ == GraphicsProtocol::kKitty && damage && damage->scroll()) {
    MoveScrolled(out, *damage->scroll());
  }
  const std::vector<PixelRectangle> regions = ChangedRegions(picture, shownPixels_);
  if (protocol_ == GraphicsProtocol::kSixels && regions.size() > 1 &&
      AppendCheaperOfEachOrAll(out, picture, regions)) {
    return false;
  }
  bool sentSome = false;
  for (const PixelRectangle region : regions) {
    // In bands of source lines, each a few of the terminal's pixels at most.
    const long scaledWidth =
        static_cast<long>(region.width()) * image_.width / std::max(1, picture.width) + 2;
    const long linesPerBand =
        std::max(1L, kMostBandPixels * picture.height / std::max(1L, scaledWidth * image_.height));
    for (int top = region.top; top <= region.bottom; top += static_cast<int>(linesPerBand)) {
      // At least one band a frame, so that even the slowest frames make progress.
      if (sentSome && Clock::now() >= deadline) return true;
      const int bottom = static_cast<int>(std::min<long>(region.bottom, top + linesPerBand - 1));
      AppendRegion(out, picture, {region.left, top, region.right, bottom});
      sentSome = true;
    }
  }
  return false;
}

// Sixel images share their rows' cost: where the changes are many, as when the whole picture
// scrolled, one image around them all can cost less than one for each. Whichever is smaller
// goes, when both are small enough to make at once; false when they are not.
bool PixelFrame::AppendCheaperOfEachOrAll(std::string& out, PictureView picture,
                                          const std::vector<PixelRectangle>& regions) {
  PixelRectangle all = regions.front();
  for (const PixelRectangle region : regions) {
    all = {std::min(all.left, region.left), std::min(all.top, region.top),
           std::max(all.right, region.right), std::max(all.bottom, region.bottom)};
  }
  const long scaledArea = static_cast<long>(all.width()) * image_.width / picture.width *
                          all.height() * image_.height / picture.height;
  if (scaledArea > kMostBandPixels) return false;
  std::string each;
  for (const PixelRectangle region : regions) AppendRegion(each, picture, region);
  std::string one;
  AppendRegion(one, picture, all);
  out += one.size() < each.size() ? one : each;
  return true;
}

// The part `region` of the picture (its own pixels) as the terminal gets it, and then shown.
void PixelFrame::AppendRegion(std::string& out, PictureView picture, PixelRectangle region) {
  const auto [left, right] = ScaledSpan(region.left, region.right, picture.width, image_.width);
  const auto [top, bottom] = ScaledSpan(region.top, region.bottom, picture.height, image_.height);
  if (protocol_ == GraphicsProtocol::kKitty) {
    const PixelRectangle part{left, top, right, bottom};
    kitty_.AppendEdit(out, IndexedPng(picture, image_.width, image_.height, part), left, top,
                      part.width(), part.height());
  } else {
    // Sixels start at a cell's corner: the cells over the part, whole.
    const int firstColumn = left / cellWidth_;
    const int firstRow = top / cellHeight_;
    const int lastColumn = right / cellWidth_;
    const int lastRow = bottom / cellHeight_;
    AppendCursorMove(out, placement_.top + firstRow + 1, placement_.left + firstColumn + 1);
    AppendSixels(out, picture, image_.width, image_.height,
                 {firstColumn * cellWidth_, firstRow * cellHeight_,
                  (lastColumn + 1) * cellWidth_ - 1, (lastRow + 1) * cellHeight_ - 1});
  }
  for (int y = region.top; y <= region.bottom; ++y) {
    const size_t start = static_cast<size_t>(y) * picture.width + region.left;
    std::memcpy(&shownPixels_[start], &picture.pixels[start], static_cast<size_t>(region.width()));
  }
}

// kitty moves what scrolled within its image, when the scroll is a whole number of the image's
// lines; the picture it then shows is what the frame's changes are looked for against.
void PixelFrame::MoveScrolled(std::string& out, pc::PictureDamage::Scroll scroll) {
  const long height = image_.height;
  const long source = pictureHeight_;
  const auto exact = [&](long line) { return line * height % source == 0; };
  if (!exact(scroll.firstLine) || !exact(scroll.lastLine + 1) || !exact(scroll.lines)) return;
  const int first = static_cast<int>(scroll.firstLine * height / source);
  const int end = static_cast<int>((scroll.lastLine + 1) * height / source);
  const int lines = static_cast<int>(scroll.lines * height / source);
  if (lines <= 0 || lines >= end - first) return;
  // In bands no higher than the move, so no copy overlaps its source, top to bottom, so each
  // band is copied before it is overwritten.
  for (int y = first; y + lines < end; y += lines) {
    kitty_.AppendCopy(out, y + lines, y, image_.width, std::min(lines, end - (y + lines)));
  }
  const size_t width = static_cast<size_t>(pictureWidth_);
  std::memmove(&shownPixels_[static_cast<size_t>(scroll.firstLine) * width],
               &shownPixels_[static_cast<size_t>(scroll.firstLine + scroll.lines) * width],
               static_cast<size_t>(scroll.lastLine + 1 - scroll.firstLine - scroll.lines) * width);
}

}  // namespace host
