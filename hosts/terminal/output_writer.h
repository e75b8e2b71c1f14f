#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "hosts/terminal/terminal_capabilities.h"
#include "pc/text_cell.h"

namespace host {

// Turns the PC's text screen into the bytes a terminal needs, sending only what changed since the
// last update: the screen stands at the terminal's top-left, every cell in its own PC colours.
class OutputWriter {
 public:
  explicit OutputWriter(TerminalCapabilities capabilities);

  // The bytes that bring the terminal from what this writer last sent to `cells` (kTextColumns x
  // kTextRows, row-major; missing cells count as blanks, extra ones are ignored). "" when nothing
  // changed. The first update, and the first after Invalidate(), draws every cell.
  std::string Update(std::span<const pc::TextCell> cells);

  // The terminal's picture is unknown (a child program ran, a resize, a resume): the next update
  // draws every cell.
  void Invalidate() { shownValid_ = false; }

 private:
  static constexpr int kCells = pc::kTextColumns * pc::kTextRows;

  // Each of the 256 attributes and characters turned into bytes once, not once per cell.
  std::array<std::string, 256> attributeSgr_;
  std::array<std::string, 256> glyph_;
  // What the terminal shows, as far as this writer knows.
  std::array<pc::TextCell, kCells> shown_{};
  bool shownValid_ = false;
};

}  // namespace host
