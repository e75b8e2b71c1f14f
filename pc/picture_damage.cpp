/*
 * Records changes as one inclusive span per line and a range of lines around them; marks only
 * widen these until Clear or Reset. Reset must set the size first, since marking does not check
 * its coordinates.
 */
#include "pc/picture_damage.h"

#include <algorithm>

namespace pc {

namespace {

constexpr PictureDamage::Span kNoSpan{1, 0};

}  // namespace

void PictureDamage::Reset(int width, int height) {
  width_ = width;
  height_ = height;
  lines_.assign(static_cast<size_t>(height), kNoSpan);
  // Emptied before MarkAll, which would otherwise merge in the old range and could reach past a
  // smaller picture.
  firstLine_ = 0;
  lastLine_ = -1;
  scroll_.reset();
  scrollMixed_ = true;  // the whole picture is new: nothing moved
  MarkAll();
}

void PictureDamage::MarkSpan(int y, int firstX, int lastX) {
  Span& line = lines_[static_cast<size_t>(y)];
  if (line.firstX > line.lastX) {
    line = {firstX, lastX};
  } else {
    // Spans 10 to 12 and 40 to 41 become 10 to 41, unchanged pixels between included.
    line = {std::min(line.firstX, firstX), std::max(line.lastX, lastX)};
  }
  // Merging with the empty range 0 to -1 would wrongly pull firstLine_ to 0.
  if (Empty()) {
    firstLine_ = lastLine_ = y;
  } else {
    firstLine_ = std::min(firstLine_, y);
    lastLine_ = std::max(lastLine_, y);
  }
}

void PictureDamage::MarkLines(int firstY, int lastY) {
  if (lastY < firstY) return;
  std::fill(lines_.begin() + firstY, lines_.begin() + lastY + 1, Span{0, width_ - 1});
  if (Empty()) {
    firstLine_ = firstY;
    lastLine_ = lastY;
  } else {
    firstLine_ = std::min(firstLine_, firstY);
    lastLine_ = std::max(lastLine_, lastY);
  }
}

void PictureDamage::MarkScroll(int firstY, int lastY, int lines) {
  MarkLines(firstY, lastY);
  if (!scroll_) {
    scroll_ = Scroll{firstY, lastY, lines};
  } else if (scroll_->firstLine == firstY && scroll_->lastLine == lastY) {
    // Two moves of 8 lines count as one of 16.
    scroll_->lines += lines;
  } else {
    scrollMixed_ = true;
  }
}

std::optional<PictureDamage::Span> PictureDamage::Line(int y) const {
  if (y < firstLine_ || y > lastLine_) return std::nullopt;
  const Span line = lines_[static_cast<size_t>(y)];
  if (line.firstX > line.lastX) return std::nullopt;
  return line;
}

void PictureDamage::Clear() {
  scroll_.reset();
  scrollMixed_ = false;
  if (Empty()) return;
  // Lines outside the range hold no span, so only these need resetting.
  std::fill(lines_.begin() + firstLine_, lines_.begin() + lastLine_ + 1, kNoSpan);
  firstLine_ = 0;
  lastLine_ = -1;
}

}  // namespace pc
