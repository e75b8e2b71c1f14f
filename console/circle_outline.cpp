#include "console/circle_outline.h"

namespace console {

namespace {

struct Outline {
  pc::DisplayAdapter& display;
  int centreX;
  int centreY;
  int aspectNumerator;
  uint8_t color;

  void Plot(int dx, int dy) {
    const int x = centreX + dx;
    // The magnitude is scaled, so the halves above and below the centre round alike.
    const int scaled = ScaleVerticalOffset(dy < 0 ? -dy : dy, aspectNumerator);
    const int y = centreY + (dy < 0 ? -scaled : scaled);
    if (display.InPicture(x, y)) display.SetPixel(x, y, color);
  }

  // The eight points that the circle's symmetry makes of one point of its first octant.
  void PlotSymmetric(int a, int b) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) {
        Plot(sx * a, sy * b);
        Plot(sx * b, sy * a);
      }
    }
  }
};

}  // namespace

void DrawCircleOutline(pc::DisplayAdapter& display, int centreX, int centreY, int radius,
                       int aspectNumerator, uint8_t color) {
  Outline outline{display, centreX, centreY, aspectNumerator, color};
  // The midpoint circle: each step moves one column and at most one line, so the outline has no
  // gaps; scaling by at most 1 keeps every step at most one line high.
  int a = 0;
  int b = radius;
  int decision = 1 - radius;
  while (a <= b) {
    outline.PlotSymmetric(a, b);
    if (decision < 0) {
      decision += 2 * a + 3;
    } else {
      decision += 2 * (a - b) + 5;
      --b;
    }
    ++a;
  }
}

}  // namespace console
