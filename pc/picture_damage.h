#pragma once

#include <optional>
#include <vector>

namespace pc {

// Which pixels of a picture changed since a host last took the record: one span of x per pixel
// line, and the first and last line that have one. Marking costs the same whatever the size of
// the change (a pixel, a span, every line of a scroll), so the drawing primitives stay cheap, and a
// host finds the cells under the change without looking at the pixels.
class PictureDamage {
 public:
  struct Span {
    int firstX;
    int lastX;
  };
  // Lines firstLine..lastLine moved up by `lines` (what moved out at the top is gone): a host
  // that can move what the terminal shows moves it and sends only what differs after.
  struct Scroll {
    int firstLine;
    int lastLine;
    int lines;
    friend bool operator==(Scroll, Scroll) = default;
  };

  // A picture of this size with every pixel changed, as after a mode switch.
  void Reset(int width, int height);

  void MarkSpan(int y, int firstX, int lastX);
  // Whole lines firstY..lastY.
  void MarkLines(int firstY, int lastY);
  void MarkAll() { MarkLines(0, height_ - 1); }
  // Lines firstY..lastY moved up by `lines`. The lines are marked as changed too, so a host that
  // cannot move pictures needs to know nothing of it.
  void MarkScroll(int firstY, int lastY, int lines);

  bool Empty() const { return lastLine_ < firstLine_; }
  int firstLine() const { return firstLine_; }
  int lastLine() const { return lastLine_; }
  // The changed pixels of line y, if any.
  std::optional<Span> Line(int y) const;
  // The one scroll since the record was taken, the moves of a region added up; nothing when there
  // was none, or scrolls of different regions, after which only the marked lines tell.
  std::optional<Scroll> scroll() const { return scrollMixed_ ? std::nullopt : scroll_; }

  void Clear();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Span> lines_;  // an empty span has firstX > lastX
  int firstLine_ = 0;
  int lastLine_ = -1;
  std::optional<Scroll> scroll_;
  bool scrollMixed_ = false;
};

}  // namespace pc
