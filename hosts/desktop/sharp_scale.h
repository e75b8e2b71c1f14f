#pragma once

#include <span>
#include <vector>

namespace host {

// How one axis of the PC's picture falls on the window's pixels: each window pixel is the mean of
// the picture's pixels under it, weighted by how much of it each covers. Enlarged, every pixel of
// the picture becomes a block of whole window pixels with at most one blended pixel at each edge
// (the "sharp" scaling of emulators: a whole factor, the rest spread by a blend), so a pattern
// stays even at any size and a block's middle keeps its exact colour; reduced, the picture is
// averaged, so no line of it is ever dropped.
class AxisTaps {
 public:
  // The weights of one window pixel add up to this.
  static constexpr int kWhole = 1 << 12;

  struct Tap {
    int source;
    int weight;
  };

  AxisTaps() = default;
  // `from` picture pixels across `to` window pixels; both above 0.
  AxisTaps(int from, int to);

  int from() const { return from_; }
  // Whether the picture is enlarged: every window pixel then takes one picture pixel or blends
  // two neighbours.
  bool enlarges() const { return to_ >= from_; }
  int to() const { return to_; }
  // The picture's pixels under window pixel `target`, first to last, their weights adding up to
  // kWhole.
  std::span<const Tap> Of(int target) const {
    return std::span<const Tap>(taps_).subspan(start_[target], start_[target + 1] - start_[target]);
  }

 private:
  int from_ = 0;
  int to_ = 0;
  std::vector<size_t> start_;
  std::vector<Tap> taps_;
};

}  // namespace host
