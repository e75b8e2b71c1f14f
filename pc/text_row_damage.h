#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/display_renderer.h"
#include "pc/host_port.h"
#include "pc/text_cell.h"

namespace pc {

// Which rows of a text screen look different from when a host last drew it: their cells, a
// blinking cell at a turn of the blink, or the cursor (its place or its phase). The console,
// direct writes and a child's terminal all write cells in place, so the record is made by
// comparing with a copy of the screen as last drawn: 4,000 bytes looked at to spare drawing
// 288,000 pixels.
class TextRowDamage {
 public:
  // Marks the rows of `cells` (a grid of `grid`) that `options` would draw differently from the
  // screen taken last, and keeps this one as the screen drawn. Every row is marked the first
  // time, after Forget() and when the grid changed size.
  void Take(std::span<const TextCell> cells, TextArea grid, const RenderOptions& options);
  void Forget() { known_ = false; }

  // One flag a row, from the top: whether the last Take marked it.
  std::span<const uint8_t> rows() const { return changed_; }
  int changedCount() const { return changedCount_; }

 private:
  bool known_ = false;
  TextArea grid_{};
  std::vector<TextCell> cells_;
  bool charactersShown_ = true;
  std::optional<CellPosition> cursorDrawn_;
  std::vector<uint8_t> changed_;
  int changedCount_ = 0;
};

}  // namespace pc
