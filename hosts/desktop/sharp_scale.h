#pragma once

#include <cstdint>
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
  // Pixels first..last of a line; none when first > last.
  struct Range {
    int first;
    int last;
    bool Empty() const { return first > last; }
    friend bool operator==(Range, Range) = default;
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
  // The window pixels that picture pixels `sources` fall on (partly or wholly): those to draw
  // again when they change.
  Range TargetsOf(Range sources) const;

 private:
  int from_ = 0;
  int to_ = 0;
  std::vector<size_t> start_;
  std::vector<Tap> taps_;
};

// A colour as three 8-bit channels in one word: 0x00RRGGBB.
constexpr uint32_t Rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red << 16 | green << 8 | blue);
}

// a x weight + b x (kWhole - weight), channel by channel and rounded: two neighbours blended.
inline uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  if (a == b) return a;
  const int rest = AxisTaps::kWhole - weight;
  const auto channel = [&](int shift) {
    return ((static_cast<int>(a >> shift & 0xFF) * weight +
             static_cast<int>(b >> shift & 0xFF) * rest + AxisTaps::kWhole / 2) /
            AxisTaps::kWhole)
           << shift;
  };
  return static_cast<uint32_t>(channel(16) | channel(8) | channel(0));
}

// The mean of the taps' colours (`colourOf(source)`, in 0x00RRGGBB), weighted and rounded.
template <typename ColourOf>
uint32_t Blend(std::span<const AxisTaps::Tap> taps, ColourOf colourOf) {
  if (taps.size() == 1) return colourOf(taps[0].source);
  if (taps.size() == 2) {
    return Mix(colourOf(taps[0].source), colourOf(taps[1].source), taps[0].weight);
  }
  int red = AxisTaps::kWhole / 2;
  int green = AxisTaps::kWhole / 2;
  int blue = AxisTaps::kWhole / 2;
  for (const AxisTaps::Tap& tap : taps) {
    const uint32_t colour = colourOf(tap.source);
    red += static_cast<int>(colour >> 16 & 0xFF) * tap.weight;
    green += static_cast<int>(colour >> 8 & 0xFF) * tap.weight;
    blue += static_cast<int>(colour & 0xFF) * tap.weight;
  }
  return Rgb(red / AxisTaps::kWhole, green / AxisTaps::kWhole, blue / AxisTaps::kWhole);
}

// Window pixels `targets` of one line scaled from the picture's line `colourOf`, into `out`
// (indexed by window pixel).
template <typename ColourOf>
void ScaleAcross(const AxisTaps& taps, AxisTaps::Range targets, ColourOf colourOf, uint32_t* out) {
  for (int x = targets.first; x <= targets.last; ++x) out[x] = Blend(taps.Of(x), colourOf);
}

}  // namespace host
