#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/picture_damage.h"
#include "pc/text_cell.h"

namespace pc {

// What kind of display hangs on the adapter, which decides the modes it can show: an EGA-class
// display shows the 640 x 350 mode, only a VGA-class one the 640 x 480 mode.
enum class DisplayClass { kColorText, kEga, kVga };

// A pixel as wide as it is tall, in the 256ths of DisplayMode::pixelAspect.
inline constexpr int kSquarePixels = 256;

// The display modes the adapter knows, by the numbers the program's mode switch takes.
struct DisplayMode {
  int number;
  int pixelWidth;  // 0 in the text mode
  int pixelHeight;
  int textRows;  // the text grid is always 80 columns wide
  int pixelLinesPerRow;
  // A pixel's width over its height on a 4:3 display, in 256ths.
  int pixelAspect;
  // The colours a switch to the mode sets.
  int16_t foreground;
  int16_t background;
  DisplayClass neededClass;
  // The pace of a mid-1990s PC: the screen saver polls the keyboard once a pass, and it made
  // about this many passes a second in the mode. 0 where nothing is paced.
  int saverPassesPerSecond;
};

inline constexpr int kTextMode = 0;
inline constexpr int kEgaGraphicsMode = 9;   // 640 x 350, 16 colours (video BIOS mode 10h)
inline constexpr int kVgaGraphicsMode = 12;  // 640 x 480, 16 colours (video BIOS mode 12h)

// The 640 x 350 mode has pixels taller than wide: 350 lines fill the height that 480 square ones
// would, so a pixel is about 187 / 256 as wide as it is tall. Its circles effect made a pass in
// about a sixtieth of a second, the 640 x 480 bubbles effect in about a twentieth.
inline constexpr std::array<DisplayMode, 3> kDisplayModes = {{
    // number, pixels, text rows, lines a row, aspect, colours, display needed, passes a second
    {kTextMode, 0, 0, kTextRows, 0, kSquarePixels, 7, 0, DisplayClass::kColorText, 0},
    {kEgaGraphicsMode, 640, 350, 25, 14, 187, 15, 0, DisplayClass::kEga, 60},
    {kVgaGraphicsMode, 640, 480, 30, 16, kSquarePixels, 15, 0, DisplayClass::kVga, 20},
}};

// The mode with that number, or nullptr for a mode the adapter does not know.
const DisplayMode* FindDisplayMode(int number);

bool CanShow(DisplayClass display, int mode);

// The colour display adapter: the mode, the text cell memory and the cursor, and in the graphics
// modes a plane of 4-bit pixels. Whatever host shows the PC reads these; the console services,
// the graphics primitives and direct writes change them.
class DisplayAdapter {
 public:
  DisplayAdapter();

  // Blanks the screen (cells and pixels) and puts the cursor on row 1, column 1. The text mode is
  // 80 x 25 again.
  void SetMode(int number);
  // The text mode with a grid of another size (at least one cell each way), as the extended text
  // modes of later adapters: for a program that lays its page out to the room its host offers.
  // Blanks the screen and puts the cursor on row 1, column 1.
  void SetTextSize(int columns, int rows);
  int mode() const { return mode_->number; }
  const DisplayMode& modeFacts() const { return *mode_; }
  bool graphics() const { return mode_->pixelWidth > 0; }

  DisplayClass displayClass() const { return displayClass_; }
  void SetDisplayClass(DisplayClass display) { displayClass_ = display; }

  // The text grid of the current mode: 80 x 25 (or the size set for the text mode), 80 x 30 in
  // the 640 x 480 mode.
  int textRows() const { return graphics() ? mode_->textRows : textSize_.rows; }
  int textColumns() const { return graphics() ? kTextColumns : textSize_.columns; }

  // Rows and columns count from 1, as on the screen. In a graphics mode the cells keep the
  // characters printed on the mode's grid, but nothing draws them into the pixels.
  TextCell& Cell(int row, int column) { return cells_[Index(row, column)]; }
  const TextCell& Cell(int row, int column) const { return cells_[Index(row, column)]; }
  // The cells that the text mode shows, row-major: its whole grid, 80 x 25 in a graphics mode.
  std::span<TextCell> Cells() { return std::span(cells_).first(TextCellCount()); }
  std::span<const TextCell> Cells() const { return std::span(cells_).first(TextCellCount()); }

  // Moves rows firstRow+1..lastRow up by one and blanks lastRow with `fill`. In a graphics mode
  // the rows' pixel lines move with them and the blanked lines take the fill's background
  // colour, as the video BIOS scrolls in every mode.
  void ScrollUp(int firstRow, int lastRow, TextCell fill);
  void FillRows(int firstRow, int lastRow, TextCell fill);

  // The cursor. Its column is 81 after a text that ended on column 80: the next character wraps.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  void SetCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  // Whether the cursor shows (as the BIOS's cursor shape hides it or not). The program's own
  // screens show none; a DOS prompt shows it, blinking, where the host draws it.
  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  // The pixel plane: 0 x 0 in the text mode. x and y count from 0 at the top-left corner.
  int pixelWidth() const { return mode_->pixelWidth; }
  int pixelHeight() const { return mode_->pixelHeight; }
  bool InPicture(int x, int y) const {
    return x >= 0 && x < pixelWidth() && y >= 0 && y < pixelHeight();
  }
  // Callers keep to the picture: these do not clip.
  uint8_t Pixel(int x, int y) const { return pixels_[PixelIndex(x, y)]; }
  void SetPixel(int x, int y, uint8_t color);
  // Pixels firstX..lastX of line y.
  void FillPixelSpan(int y, int firstX, int lastX, uint8_t color);
  // Every line, top to bottom, pixelWidth() colour numbers each.
  std::span<const uint8_t> Pixels() const { return pixels_; }

  // Grows with every change of the pixel picture (pixel writes, scrolls, clears, mode switches),
  // so a host can tell cheaply whether there is a new picture to send.
  uint64_t pictureVersion() const { return pictureVersion_; }
  // The pixels changed since the host last cleared the record: a host sends only the cells under
  // them and then clears it.
  const PictureDamage& damage() const { return damage_; }
  void ClearDamage() { damage_.Clear(); }

 private:
  static constexpr int kMostTextRows = 30;
  static constexpr uint8_t kColorMask = 0x0F;

  int Index(int row, int column) const { return (row - 1) * textColumns() + (column - 1); }
  size_t TextCellCount() const {
    return graphics() ? size_t{kTextColumns} * kTextRows
                      : static_cast<size_t>(textSize_.columns) * textSize_.rows;
  }
  void BlankCells();
  int PixelIndex(int x, int y) const { return y * pixelWidth() + x; }
  void ScrollPixelRowsUp(int firstRow, int lastRow, uint8_t color);
  void FillPixelRows(int firstRow, int lastRow, uint8_t color);

  const DisplayMode* mode_;
  DisplayClass displayClass_ = DisplayClass::kVga;
  struct GridSize {
    int columns = kTextColumns;
    int rows = kTextRows;
  } textSize_;
  std::vector<TextCell> cells_;
  std::vector<uint8_t> pixels_;
  uint64_t pictureVersion_ = 0;
  PictureDamage damage_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = false;
};

}  // namespace pc
