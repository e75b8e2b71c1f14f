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

  // A picture of this size with every pixel changed, as after a mode switch.
  void Reset(int width, int height);

  void MarkSpan(int y, int firstX, int lastX);
  // Whole lines firstY..lastY.
  void MarkLines(int firstY, int lastY);
  void MarkAll() { MarkLines(0, height_ - 1); }

  bool Empty() const { return lastLine_ < firstLine_; }
  int firstLine() const { return firstLine_; }
  int lastLine() const { return lastLine_; }
  // The changed pixels of line y, if any.
  std::optional<Span> Line(int y) const;

  void Clear();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Span> lines_;  // an empty span has firstX > lastX
  int firstLine_ = 0;
  int lastLine_ = -1;
};

}  // namespace pc
