#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/screen_view.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "pc/text_cell.h"

namespace host {

// Turns the PC's text screen into the bytes a terminal needs, sending only what changed since the
// last update: the screen, or the view of it that the terminal has room for, stands where the view
// puts it, every cell in its own PC colours.
class OutputWriter {
 public:
  explicit OutputWriter(TerminalCapabilities capabilities);

  // The bytes that bring the terminal from what this writer last sent to the `view` of `cells`
  // (row-major, view.screenColumns wide; missing cells count as blanks, extra ones are ignored).
  // "" when nothing changed. The first update, the first after Invalidate() and the first in
  // another view draw every cell.
  std::string Update(std::span<const pc::TextCell> cells, const ScreenView& view);
  // The whole 80 x 25 screen.
  std::string Update(std::span<const pc::TextCell> cells) { return Update(cells, ScreenView{}); }

  // The terminal's picture is unknown (a child program ran, a resize, a resume): the next update
  // draws every cell.
  void Invalidate() { shownValid_ = false; }

 private:
  // Each of the 256 attributes and characters turned into bytes once, not once per cell.
  std::array<std::string, 256> attributeSgr_;
  std::array<std::string, 256> glyph_;
  // What the terminal shows, as far as this writer knows: the view's cells, row-major.
  ScreenView shownView_;
  std::vector<pc::TextCell> shown_;
  bool shownValid_ = false;
};

}  // namespace host
