#include "pc/display_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pc {

namespace {

using std::chrono::nanoseconds;

// The VGA's text mode refreshes 70 times a second.
constexpr nanoseconds kRetrace{1'000'000'000 / 70};
constexpr int kRetracesPerCursorPhase = 8;
constexpr int kRetracesPerCharacterPhase = 16;

// The VGA's cursor in its default shape: the two lines above the glyph's last, where the
// underline of a character would go, across the character's eight dots: a ninth dot column is the
// gap between characters, which the cursor leaves out.
constexpr int kCursorLinesFromBottom = 3;
constexpr int kCursorLines = 2;
constexpr int kCursorWidest = 8;

// Eight pixels of a glyph row at once: for each pattern of eight bits, eight bytes that are all
// ones where the pattern's pixel is lit, in the order the pixels lie in memory.
constexpr std::array<uint64_t, 256> kLitBytes = [] {
  std::array<uint64_t, 256> table{};
  for (unsigned bits = 0; bits < table.size(); ++bits) {
    for (int x = 0; x < 8; ++x) {
      if ((bits >> (7 - x) & 1) == 0) continue;
      // The leftmost pixel must land at the lowest address: pattern 0x80 fills the low byte on a
      // little-endian host and the high byte on a big-endian one.
      const int byte = std::endian::native == std::endian::little ? x : 7 - x;
      table[bits] |= uint64_t{0xFF} << (8 * byte);
    }
  }
  return table;
}();
constexpr uint64_t kEveryByte = 0x0101010101010101;

// Draws `width` pixels of a glyph row (`bits`, its leftmost pixel highest) in two colours.
uint8_t* DrawGlyphRow(uint8_t* pixel, unsigned bits, int width, uint8_t foreground,
                      uint8_t background) {
  // Multiplying repeats the colour in all eight bytes; a byte value times 1 never carries into its
  // neighbour.
  const uint64_t backgrounds = background * kEveryByte;
  const uint64_t differences = static_cast<uint8_t>(foreground ^ background) * kEveryByte;
  int left = width;
  for (; left >= 8; left -= 8, pixel += 8) {
    // XOR with the difference turns background into foreground where a pixel is lit: with
    // background 1 and foreground 7 the difference is 6, and 1 ^ 6 = 7. A glyph 9 wide takes bits
    // 8 to 1 here and leaves bit 0 to the loop below.
    const uint64_t eight = backgrounds ^ (differences & kLitBytes[bits >> (left - 8) & 0xFF]);
    // Copied bytewise because a width such as 9 leaves `pixel` unaligned for a 64-bit store.
    std::memcpy(pixel, &eight, sizeof eight);
  }
  for (int x = left - 1; x >= 0; --x) *pixel++ = (bits >> x & 1) ? foreground : background;
  return pixel;
}

// Which half of its cycle a blink is in: the first (0) or the second (1).
int Phase(nanoseconds sinceStart, int retracesPerPhase) {
  return static_cast<int>(sinceStart / (kRetrace * retracesPerPhase) % 2);
}

// Exactly on a boundary this gives a whole phase, not zero, so a caller that waits for it does not
// spin.
nanoseconds UntilPhaseChange(nanoseconds sinceStart, int retracesPerPhase) {
  const nanoseconds phase = kRetrace * retracesPerPhase;
  return phase - sinceStart % phase;
}

}  // namespace

BlinkPhase BlinkPhaseAt(nanoseconds sinceStart) {
  // Both count the same retraces, the cursor on its lower bit: it goes off at each turn of the
  // characters and comes on half-way through their phase.
  return {.charactersShown = Phase(sinceStart, kRetracesPerCharacterPhase) == 0,
          .cursorShown = Phase(sinceStart, kRetracesPerCursorPhase) == 1};
}

nanoseconds UntilBlinkChange(nanoseconds sinceStart, bool cursorToo) {
  // A character phase is two cursor phases long, so each character change falls on a cursor change
  // and the shorter wait covers both.
  return UntilPhaseChange(sinceStart,
                          cursorToo ? kRetracesPerCursorPhase : kRetracesPerCharacterPhase);
}

bool AnyBlinks(std::span<const TextCell> cells) {
  return std::any_of(cells.begin(), cells.end(),
                     [](TextCell cell) { return attribute::Blinks(cell.attribute); });
}

void DisplayRenderer::Render(const DisplayAdapter& display, const RenderOptions& options,
                             IndexedFrame& frame) const {
  if (!options.overlay.empty()) {
    RenderText(options.overlay, options, frame);
    return;
  }
  if (!display.graphics()) {
    RenderText(display.Cells(), options, frame,
               {.columns = display.textColumns(), .rows = display.textRows()});
    return;
  }
  frame.width = display.pixelWidth();
  frame.height = display.pixelHeight();
  const std::span<const uint8_t> pixels = display.Pixels();
  frame.pixels.assign(pixels.begin(), pixels.end());
}

IndexedFrame DisplayRenderer::Render(const DisplayAdapter& display,
                                     const RenderOptions& options) const {
  IndexedFrame frame;
  Render(display, options, frame);
  return frame;
}

void DisplayRenderer::RenderText(std::span<const TextCell> cells, const RenderOptions& options,
                                 IndexedFrame& frame, TextArea grid) const {
  RenderTextRows(cells, options, frame, grid, {});
}

void DisplayRenderer::RenderTextRows(std::span<const TextCell> cells, const RenderOptions& options,
                                     IndexedFrame& frame, TextArea grid,
                                     std::span<const uint8_t> rowsToDraw) const {
  const TextArea drawnGrid = DrawnGrid(grid, cells.size());
  const int columns = drawnGrid.columns;
  const int rows = drawnGrid.rows;
  const int glyphWidth = font_.width();
  const int glyphHeight = font_.height();
  frame.width = columns * glyphWidth;
  frame.height = rows * glyphHeight;
  frame.pixels.resize(static_cast<size_t>(frame.width * frame.height));
  const auto drawn = [&](int row) {
    return rowsToDraw.empty() ||
           (static_cast<size_t>(row) < rowsToDraw.size() && rowsToDraw[static_cast<size_t>(row)]);
  };

  for (int row = 0; row < rows; ++row) {
    if (!drawn(row)) continue;
    const std::span<const TextCell> rowCells =
        cells.subspan(static_cast<size_t>(row * columns), static_cast<size_t>(columns));
    uint8_t* line = frame.pixels.data() + static_cast<size_t>(row * glyphHeight * frame.width);
    for (int y = 0; y < glyphHeight; ++y, line += frame.width) {
      uint8_t* pixel = line;
      for (const TextCell cell : rowCells) {
        const auto foreground = static_cast<uint8_t>(attribute::Foreground(cell.attribute));
        const auto background = static_cast<uint8_t>(attribute::Background(cell.attribute));
        // A blinking character hides in its off phase; its background stays.
        const bool hidden = attribute::Blinks(cell.attribute) && !options.blink.charactersShown;
        const unsigned bits = hidden ? 0u : font_.Row(cell.character, y);
        pixel = DrawGlyphRow(pixel, bits, glyphWidth, foreground, background);
      }
    }
  }

  if (!options.cursor || !options.blink.cursorShown) return;
  const CellPosition at = *options.cursor;
  if (at.row < 1 || at.row > rows || at.column < 1 || at.column > columns) return;
  if (!drawn(at.row - 1)) return;
  const TextCell cell = cells[static_cast<size_t>((at.row - 1) * columns + at.column - 1)];
  const auto color = static_cast<uint8_t>(attribute::Foreground(cell.attribute));
  const int firstLine = std::max(0, glyphHeight - kCursorLinesFromBottom);
  const int lastLine = std::min(glyphHeight - 1, firstLine + kCursorLines - 1);
  const int cursorWidth = std::min(glyphWidth, kCursorWidest);
  for (int y = firstLine; y <= lastLine; ++y) {
    uint8_t* start =
        frame.pixels.data() + static_cast<size_t>(((at.row - 1) * glyphHeight + y) * frame.width +
                                                  (at.column - 1) * glyphWidth);
    std::fill(start, start + cursorWidth, color);
  }
}

}  // namespace pc
