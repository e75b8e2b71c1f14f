#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// A rectangle of pixels, its edges included.
struct PixelRectangle {
  int left;
  int top;
  int right;
  int bottom;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  friend bool operator==(PixelRectangle, PixelRectangle) = default;
};

// A 16-colour picture as the display adapter holds it: PC colour numbers, line by line.
struct PictureView {
  std::span<const uint8_t> pixels;
  int width = 0;
  int height = 0;

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture scaled to `width` x `height` pixels, one line at a time, never blending two
// colours: enlarged, each pixel takes its nearest source pixel's colour, so a line one pixel wide
// stays its colour, only wider; shrunk, a pixel over several source pixels takes the first of
// them that is not black, so a line thinner than the step still shows, unbroken.
class ScaledPicture {
 public:
  ScaledPicture(PictureView picture, int width, int height);

  // Columns firstX..lastX of scaled line `y`, into `line` (lastX - firstX + 1 colours).
  void Line(int y, int firstX, int lastX, std::span<uint8_t> line);
  // Whether scaled lines `y` and `y + 1` come from the same source lines, and so are alike.
  bool SameSource(int y) const;

 private:
  struct Range {
    int first;
    int end;  // one past the last
    friend bool operator==(Range, Range) = default;
  };
  static std::vector<Range> Ranges(int scaled, int source);

  PictureView picture_;
  std::vector<Range> across_;
  std::vector<Range> down_;
  // The first colour other than black down each source column of a line's source lines.
  std::vector<uint8_t> columns_;
};

}  // namespace host
