#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_capabilities.h"

// Every byte the terminal host sends is built here: cursor moves, the PC's colours at each colour
// depth, the characters of the code page, clears and the terminal's modes. The writers of the text
// screen, of graphics pictures and of the closing screen only put these pieces in order.
namespace host {

// Moves the cursor to (row, column), counted from 1 as the terminal and the PC count.
void AppendCursorMove(std::string& out, int row, int column);

// An SGR sequence that sets PC colours foreground and background (0-15 each) in `depth`, blinking
// or not. It starts from SGR 0, so no bold or blink set before survives, and it always names both
// colours: the terminal's default ones differ between light and dark themes.
void AppendColors(std::string& out, int foreground, int background, ColorDepth depth,
                  bool blink = false);
// The same for a text attribute's colours and blink.
std::string AttributeSgr(uint8_t attribute, ColorDepth depth);

// Only the colours that change, `kKeepColor` for one that stays, after colours set before in
// `depth` (any but Ansi8, whose bright foreground is bold and needs AppendColors): the pictures'
// cells change one colour far more often than both.
inline constexpr int kKeepColor = -1;
void AppendColorChange(std::string& out, int foreground, int background, ColorDepth depth);

// The cursor `columns` cells to the right on its row (from 1): shorter than a move to the cell.
void AppendCursorForward(std::string& out, int columns);
// The cursor `columns` cells to the left, or `rows` up or down, within the scroll region.
void AppendCursorBack(std::string& out, int columns);
void AppendCursorUp(std::string& out, int rows);
void AppendCursorDown(std::string& out, int rows);
// How many bytes those take, so that a writer can weigh them before it writes one: a move to
// (row, column), and a step of `count` cells or rows.
int CursorMoveBytes(int row, int column);
int CursorStepBytes(int count);

// A code page 437 character as UTF-8, or as its ASCII stand-in outside a UTF-8 locale.
void AppendGlyph(std::string& out, uint8_t code, bool utf8);

// The terminal's default colours, the cursor at the top-left, and every cell blank.
void AppendClearTerminal(std::string& out);

// A block of cells, its first row and column from 0.
struct CellBlock {
  int top = 0;
  int left = 0;
  int rows = 0;
  int columns = 0;
};
// Every cell of a terminal of `terminalColumns` x `terminalRows` outside `inside` blank on black,
// written out rather than erased, since not every terminal erases in the colours set. Autowrap
// must be off.
void AppendBlackAround(std::string& out, int terminalColumns, int terminalRows, CellBlock inside,
                       ColorDepth depth);
// The whole terminal cleared to black, the cursor at the top-left, ready for what `inside` will
// hold: one erase with black set where the terminal erases in the colour set, otherwise a clear
// and the cells outside `inside` written as black blanks.
void AppendBlackScreen(std::string& out, int terminalColumns, int terminalRows, CellBlock inside,
                       const TerminalCapabilities& capabilities);

inline constexpr std::string_view kResetColors = "\x1b[0m";
inline constexpr std::string_view kCursorHome = "\x1b[H";
// The cursor to the first column of its row.
inline constexpr std::string_view kCarriageReturn = "\r";
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";
inline constexpr std::string_view kEraseBelow = "\x1b[J";
// The cursor a line down, scrolling the region up at its bottom line (VT100's index).
inline constexpr std::string_view kIndex =
    "\x1b"
    "D";
// The scroll region the whole screen again (the cursor goes home).
inline constexpr std::string_view kWholeScreenScrolls = "\x1b[r";

inline constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
// The modes the program runs in.
inline constexpr std::string_view kProgramModes =
    "\x1b[?25l"    // cursor hidden: the program never takes typed text
    "\x1b[?2004h"  // bracketed paste, so a paste is typed in as its characters
    "\x1b[?7l";    // no autowrap: the last cell of the screen never scrolls it
// Resets everything the program or a child may have switched on, but the key protocol (below):
// with them all, neither the program's next screen nor the person's shell after it is drawn
// with a child's scroll region or line-drawing letters.
inline constexpr std::string_view kNormalModes =
    "\x1b[0m"
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1015l"  // mouse reports off
    "\x1b[?2004l"                                              // bracketed paste off
    "\x1b[?1l\x1b>"                                            // cursor and keypad keys normal
    "\x1b[?7h"                                                 // autowrap on
    "\x1b[?6l"    // origin mode off: rows counted from the screen's top (the cursor goes home)
    "\x1b[r"      // the scroll region the whole screen (the cursor goes home)
    "\x1b[4l"     // insert mode off
    "\x1b(B"      // ASCII in G0,
    "\x0f"        // and G0 in use (shift in)
    "\x1b[0 q"    // the terminal's own cursor style
    "\x1b[?25h";  // cursor shown
// How the terminal is asked to tell keys with modifiers apart (Ctrl+Enter from Enter, Alt+Tab
// from Esc Tab), each switched off again with its own undo: kitty's protocol, a stack of flags
// in the terminals that answer its query, with only the flag that disambiguates pushed; elsewhere
// xterm's modifyOtherKeys, which a terminal of kitty's kind would report as a sequence it cannot
// parse. None before the terminal has been asked which it speaks.
enum class KeyProtocol { kNone, kModifyOtherKeys, kKitty };
constexpr std::string_view KeyProtocolOn(KeyProtocol protocol) {
  switch (protocol) {
    case KeyProtocol::kNone:
      return "";
    case KeyProtocol::kModifyOtherKeys:
      return "\x1b[>4;1m";
    case KeyProtocol::kKitty:
      return "\x1b[>1u";
  }
  return "";
}
// kitty's flags are popped, so whatever stood on its stack before is in force again.
constexpr std::string_view KeyProtocolOff(KeyProtocol protocol) {
  switch (protocol) {
    case KeyProtocol::kNone:
      return "";
    case KeyProtocol::kModifyOtherKeys:
      return "\x1b[>4m";
    case KeyProtocol::kKitty:
      return "\x1b[<u";
  }
  return "";
}

// Mouse motion reports in the SGR encoding, which has no limit on the column.
inline constexpr std::string_view kMouseReportsOn = "\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportsOff = "\x1b[?1003l\x1b[?1006l";

}  // namespace host
