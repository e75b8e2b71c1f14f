#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pc/display_adapter.h"
#include "pc/glyph_set.h"
#include "pc/host_port.h"
#include "pc/text_cell.h"

namespace pc {

// A picture of the display, one PC colour (0-15, see kPalette) a pixel, top line first.
struct IndexedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  friend bool operator==(const IndexedFrame&, const IndexedFrame&) = default;
};

// What blinks shows at a moment. The VGA counts its vertical retraces (70 a second in the text
// mode): the cursor turns on and off every 8 of them, blinking characters every 16, so a blinking
// character shows and hides a little more than twice a second. The two are in step: the cursor
// goes off at the very retrace the characters turn.
struct BlinkPhase {
  bool charactersShown = true;
  bool cursorShown = true;
  friend constexpr bool operator==(BlinkPhase, BlinkPhase) = default;
};

BlinkPhase BlinkPhaseAt(std::chrono::nanoseconds sinceStart);
// How long from `sinceStart` until the phase of the characters (and of the cursor when
// `cursorToo`) next changes.
std::chrono::nanoseconds UntilBlinkChange(std::chrono::nanoseconds sinceStart, bool cursorToo);

// Whether any of the cells blinks, so that the picture changes with the clock.
bool AnyBlinks(std::span<const TextCell> cells);

// A cell of the 80 x 25 text grid, counting from 1.
struct CellPosition {
  int row = 1;
  int column = 1;
  friend constexpr bool operator==(CellPosition, CellPosition) = default;
};

struct RenderOptions {
  BlinkPhase blink{};
  // A cursor to draw as the VGA's underline (the character's 8 dots, not the ninth column), in the
  // cell's foreground colour, while
  // blink.cursorShown. The program's own screen has none; a child's terminal does.
  std::optional<CellPosition> cursor{};
  // 80 x 25 cells to draw instead of the program's screen (a child's terminal); empty for none.
  std::span<const TextCell> overlay{};
};

// Draws the PC's display as its monitor showed it: the text mode as 80 x 25 cells through the
// character generator's text font (720 x 400 with the VGA's 9 x 16), the graphics modes from
// their pixel plane (640 x 350, 640 x 480). The graphics modes' text rows stay out of the pixels,
// as the display adapter keeps them.
class DisplayRenderer {
 public:
  explicit DisplayRenderer(GlyphSet textFont) : font_(std::move(textFont)) {}

  const GlyphSet& font() const { return font_; }

  // `frame` is reused: a host that keeps one frame allocates once.
  void Render(const DisplayAdapter& display, const RenderOptions& options,
              IndexedFrame& frame) const;
  IndexedFrame Render(const DisplayAdapter& display, const RenderOptions& options = {}) const;

  // The text screen of `cells`, row by row on a grid of `grid` (the PC's 80 x 25 unless a
  // program chose another text size); rows the cells do not fill are left out.
  void RenderText(std::span<const TextCell> cells, const RenderOptions& options,
                  IndexedFrame& frame, TextArea grid = {}) const;
  // The same, drawing only the rows (from 0) whose flag in `rowsToDraw` is set, or every row when
  // it is empty; the frame's other rows keep what they hold. The cursor is drawn with its row.
  void RenderTextRows(std::span<const TextCell> cells, const RenderOptions& options,
                      IndexedFrame& frame, TextArea grid,
                      std::span<const uint8_t> rowsToDraw) const;

 private:
  GlyphSet font_;
};

}  // namespace pc
