#include "console/flood_fill.h"

#include <algorithm>
#include <vector>

namespace console {

namespace {

constexpr uint8_t kHighestColor = 15;

struct Seed {
  int x;
  int y;
};

class Fill {
 public:
  Fill(pc::DisplayAdapter& display, uint8_t fill, uint8_t border)
      : display_(display), fill_(fill), border_(border), width_(display.pixelWidth()) {
    // Painted pixels that take the border colour close themselves off; any other fill colour
    // needs a note of what is done, or the same area would be painted again and again.
    if (fill_ != border_) done_.assign(static_cast<size_t>(width_) * display.pixelHeight(), false);
  }

  void From(Seed start) {
    std::vector<Seed> seeds{start};
    while (!seeds.empty()) {
      const Seed seed = seeds.back();
      seeds.pop_back();
      if (!Open(seed.x, seed.y)) continue;
      int left = seed.x;
      while (left > 0 && Open(left - 1, seed.y)) --left;
      int right = seed.x;
      while (right < width_ - 1 && Open(right + 1, seed.y)) ++right;
      Paint(seed.y, left, right);
      for (int line : {seed.y - 1, seed.y + 1}) {
        if (line >= 0 && line < display_.pixelHeight()) SeedRuns(line, left, right, seeds);
      }
    }
  }

 private:
  bool Open(int x, int y) const {
    if (display_.Pixel(x, y) == border_) return false;
    return done_.empty() || !done_[Index(x, y)];
  }

  void Paint(int y, int left, int right) {
    display_.FillPixelSpan(y, left, right, fill_);
    if (!done_.empty()) {
      for (int x = left; x <= right; ++x) done_[Index(x, y)] = true;
    }
  }

  // One seed for every run of open pixels on `line` next to the span just painted.
  void SeedRuns(int line, int left, int right, std::vector<Seed>& seeds) const {
    int x = left;
    while (x <= right) {
      if (!Open(x, line)) {
        ++x;
        continue;
      }
      seeds.push_back({x, line});
      while (x <= right && Open(x, line)) ++x;
    }
  }

  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

  pc::DisplayAdapter& display_;
  uint8_t fill_;
  uint8_t border_;
  int width_;
  std::vector<bool> done_;
};

}  // namespace

void FloodFillArea(pc::DisplayAdapter& display, int x, int y, uint8_t fill, uint8_t border) {
  // A pixel holds 4 bits: compared unclamped, a colour above 15 would never meet its own paint.
  fill = std::min<uint8_t>(fill, kHighestColor);
  border = std::min<uint8_t>(border, kHighestColor);
  if (!display.InPicture(x, y) || display.Pixel(x, y) == border) return;
  Fill(display, fill, border).From({x, y});
}

}  // namespace console
