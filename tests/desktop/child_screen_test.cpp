/*
 * Feeds a terminal's byte stream to ChildScreen and checks the PC text cells, the cursor and the
 * bytes going back to the child. Output enters through Feed, which tells whether anything changed,
 * and shows up in Cell, cells and Cursor. Keys, typed characters and answers to the child's
 * queries leave through TakeInput. Nearly every case starts with a new screen, because colours,
 * modes and cursor carry over from one Feed to the next. The last test covers the environment a
 * child is given.
 */
#include "hosts/desktop/child_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/desktop/child_command.h"

namespace {

using host::ChildScreen;
using host::KeyModifiers;
using host::keys::NamedKey;
using pc::attribute::Make;

// --- What a child writes, as the PC's cells -----------------------------------------------------

struct CellCase {
  std::string_view written;
  uint8_t character;
  uint8_t attribute;
};

// Make takes foreground, background and blink. ANSI keeps red in the lowest colour bit and blue in
// the highest, the PC the reverse, so 3 (011) becomes 6 (110) and 4 becomes 1. Bold adds 8 to a
// basic foreground: 1;34 gives 1 + 8 = 9. A background has only three bits beside blink, so 103,
// PC colour 14, drops to 6.
const CellCase kCellCases[] = {
    {"A", 'A', Make(7, 0)},
    // The 16 indexed colours are the PC's: ANSI yellow is the PC's brown, red and blue trade.
    {"\x1b[33mA", 'A', Make(6, 0)},
    {"\x1b[31;44mA", 'A', Make(4, 1)},
    {"\x1b[34;41mA", 'A', Make(1, 4)},
    {"\x1b[93mA", 'A', Make(14, 0)},
    {"\x1b[38;5;12mA", 'A', Make(9, 0)},
    // Bold brightens the eight basic foregrounds as the PC's ANSI driver did; others stay.
    {"\x1b[1;34mA", 'A', Make(9, 0)},
    {"\x1b[1mA", 'A', Make(15, 0)},
    {"\x1b[1;95mA", 'A', Make(13, 0)},
    {"\x1b[1;38;2;170;0;0mA", 'A', Make(4, 0)},
    // Reverse swaps the colours, after the brightening.
    {"\x1b[7mA", 'A', Make(0, 7)},
    {"\x1b[7;32;45mA", 'A', Make(5, 2)},
    // A bright background shows as its dark half; blink is the attribute's own bit.
    {"\x1b[103mA", 'A', Make(7, 6)},
    {"\x1b[1;7mA", 'A', Make(0, 7)},
    {"\x1b[5;36mA", 'A', Make(3, 0, true)},
    // The other 256 colours and RGB take the nearest PC colour.
    {"\x1b[38;5;203mA", 'A', Make(12, 0)},
    {"\x1b[38;5;196mA", 'A', Make(4, 0)},
    {"\x1b[38;5;250mA", 'A', Make(7, 0)},
    {"\x1b[38;5;238mA", 'A', Make(8, 0)},
    // The grey ramp at its turns: 235 (38) black, 236 (48) dark grey, 243 (118) dark grey, 244
    // (128) light grey, 252 (208) light grey, 253 (218) white. A ramp a step off moves each.
    {"\x1b[38;5;235mA", 'A', Make(0, 0)},
    {"\x1b[38;5;236mA", 'A', Make(8, 0)},
    {"\x1b[38;5;243mA", 'A', Make(8, 0)},
    {"\x1b[38;5;244mA", 'A', Make(7, 0)},
    {"\x1b[38;5;252mA", 'A', Make(7, 0)},
    {"\x1b[38;5;253mA", 'A', Make(15, 0)},
    {"\x1b[38;2;170;85;0mA", 'A', Make(6, 0)},
    {"\x1b[38;2;250;250;90mA", 'A', Make(14, 0)},
    {"\x1b[48;2;0;0;160mA", 'A', Make(7, 1)},
    {"\x1b[48;2;240;240;240mA", 'A', Make(7, 7)},
    {"\x1b[33m\x1b[0mA", 'A', Make(7, 0)},
    // Unicode back to code page 437; near shapes for a few it lacks; '?' for the rest.
    {"\u2550", 0xCD, Make(7, 0)},
    {"\u2554", 0xC9, Make(7, 0)},
    {"\u00e9", 0x82, Make(7, 0)},
    {"\u2592", 0xB1, Make(7, 0)},
    {"\u256d", 0xDA, Make(7, 0)},
    {"\u2501", 0xC4, Make(7, 0)},
    {"\u201c", '"', Make(7, 0)},
    {"\u2603", '?', Make(7, 0)},
    {"e\u0301", 'e', Make(7, 0)},
};

TEST(ChildScreenTest, WrittenCellsBecomeThePcsCharactersAndColours) {
  for (const CellCase& c : kCellCases) {
    // A new screen for each case, as a colour set by one would otherwise still hold for the next.
    ChildScreen screen;
    EXPECT_TRUE(screen.Feed(c.written)) << c.written;
    EXPECT_EQ(screen.Cell(0, 0).character, c.character) << c.written;
    EXPECT_EQ(screen.Cell(0, 0).attribute, c.attribute) << c.written;
  }
}

TEST(ChildScreenTest, WideCharacterTakesTwoCellsAsAStandInAndABlank) {
  ChildScreen screen;
  // The wide character fills columns 0 and 1, so x lands in column 2 and later text keeps its
  // place.
  screen.Feed("\u6f22x");
  EXPECT_EQ(screen.Cell(0, 0).character, '?');
  EXPECT_EQ(screen.Cell(0, 1).character, ' ');
  EXPECT_EQ(screen.Cell(0, 2).character, 'x');
}

TEST(ChildScreenTest, ScrollingAndClearingReachTheCells) {
  ChildScreen screen;
  std::string lines;
  // Each of the 26 lines ends in a line feed, so the cursor needs a 27th row. With 25 rows, two
  // scroll away: line2 is on row 0, line25 on row 23, and row 24 is empty.
  for (int line = 0; line < 26; ++line) lines += "line" + std::to_string(line) + "\r\n";
  screen.Feed(lines);
  EXPECT_EQ(screen.Cell(0, 4).character, '2');  // "line2" scrolled to the top
  EXPECT_EQ(screen.Cell(23, 5).character, '5');
  // Erasing fills with the current background, so the cleared cells are blanks in 7 on 1 and not
  // in the default colours.
  screen.Feed("\x1b[44m\x1b[2J");
  // ASSERT stops at the first wrong cell instead of reporting the whole screen.
  for (const pc::TextCell& cell : screen.cells()) ASSERT_EQ(cell, (pc::TextCell{' ', Make(7, 1)}));
}

TEST(ChildScreenTest, FullScreenProgramGivesTheShellScreenBack) {
  ChildScreen screen;
  screen.Feed("shell");
  // Mode 1049 switches to the alternate screen, and resetting it below brings the first one back
  // with its text.
  screen.Feed("\x1b[?1049h\x1b[H\x1b[2Jfull");
  EXPECT_EQ(screen.Cell(0, 0).character, 'f');
  screen.Feed("\x1b[?1049l");
  EXPECT_EQ(screen.Cell(0, 0).character, 's');
}

// --- The cursor ---------------------------------------------------------------------------------

TEST(ChildScreenTest, CursorFollowsOutputAndItsVisibility) {
  ChildScreen screen;
  EXPECT_TRUE(screen.Feed("ab\r\ncd"));
  host::ChildCursor cursor = screen.Cursor();
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.column, 2);
  EXPECT_TRUE(cursor.visible);
  EXPECT_TRUE(screen.Feed("\x1b[?25l"));
  EXPECT_FALSE(screen.Cursor().visible);
  // Escape sequences count rows and columns from 1, the cells from 0, so 25;80 is row 24, column
  // 79. The move counts as a change although the cursor is hidden at this point.
  EXPECT_TRUE(screen.Feed("\x1b[25;80H"));
  EXPECT_EQ(screen.Cursor().row, 24);
  EXPECT_EQ(screen.Cursor().column, 79);
  EXPECT_FALSE(screen.Feed("\x1b[25;80H")) << "nothing moved";
  EXPECT_TRUE(screen.Feed("\x1b[?25h"));
  EXPECT_TRUE(screen.Cursor().visible);
}

// --- Keys, as an xterm sends them ---------------------------------------------------------------

struct KeyCase {
  NamedKey key;
  KeyModifiers modifiers;
  std::string_view sent;
};

// A modified arrow carries a number that is 1 plus 1 for Shift or 4 for Ctrl, hence 2 and 5.
// Shift+Tab has a sequence of its own.
const KeyCase kKeyCases[] = {
    {NamedKey::kEnter, {}, "\r"},
    {NamedKey::kTab, {}, "\t"},
    {NamedKey::kTab, {.shift = true}, "\x1b[Z"},
    {NamedKey::kBackspace, {}, "\x7f"},
    {NamedKey::kEscape, {}, "\x1b"},
    {NamedKey::kUp, {}, "\x1b[A"},
    {NamedKey::kLeft, {}, "\x1b[D"},
    {NamedKey::kUp, {.ctrl = true}, "\x1b[1;5A"},
    {NamedKey::kRight, {.shift = true}, "\x1b[1;2C"},
    {NamedKey::kHome, {}, "\x1b[H"},
    {NamedKey::kEnd, {}, "\x1b[F"},
    {NamedKey::kPageUp, {}, "\x1b[5~"},
    {NamedKey::kPageDown, {}, "\x1b[6~"},
    {NamedKey::kInsert, {}, "\x1b[2~"},
    {NamedKey::kDelete, {}, "\x1b[3~"},
    {NamedKey::kF1, {}, "\x1bOP"},
    {NamedKey::kF4, {}, "\x1bOS"},
    {NamedKey::kF5, {}, "\x1b[15~"},
    {NamedKey::kF12, {}, "\x1b[24~"},
};

TEST(ChildScreenTest, NamedKeysAreSentAsAnXtermSendsThem) {
  for (const KeyCase& c : kKeyCases) {
    ChildScreen screen;
    screen.PressKey(c.key, c.modifiers);
    EXPECT_EQ(screen.TakeInput(), c.sent) << "key " << static_cast<int>(c.key);
  }
}

struct CharacterCase {
  char32_t character;
  KeyModifiers modifiers;
  std::string_view sent;
};

// Ctrl keeps the low five bits of the letter, so c (0x63) is sent as 0x03. Alt puts an escape
// before the character.
const CharacterCase kCharacterCases[] = {
    {U'a', {}, "a"},
    {U'A', {.shift = true}, "A"},
    {U'c', {.ctrl = true}, "\x03"},
    {U'x', {.alt = true}, "\x1bx"},
    {U'\u00e9', {}, "\u00e9"},
};

TEST(ChildScreenTest, TypedCharactersAreSentAsUtf8WithTheirModifiers) {
  for (const CharacterCase& c : kCharacterCases) {
    ChildScreen screen;
    screen.TypeCharacter(c.character, c.modifiers);
    // Cast so that a failure prints the code point as a number.
    EXPECT_EQ(screen.TakeInput(), c.sent) << static_cast<uint32_t>(c.character);
  }
}

TEST(ChildScreenTest, AnswersTheChildsQuestionsAboutTheCursor) {
  ChildScreen screen;
  // The cursor is placed at 3;7 and then asked for. The reply waits in the same queue as typed
  // input, and taking it empties the queue, so the second call gets nothing.
  screen.Feed("\x1b[3;7H\x1b[6n");
  EXPECT_EQ(screen.TakeInput(), "\x1b[3;7R");
  EXPECT_EQ(screen.TakeInput(), "");
}

// --- The child's environment --------------------------------------------------------------------

TEST(ChildEnvironmentTest, OuterTerminalGoesAndOursComes) {
  // Variables that describe the outer terminal are removed, along with LINES and COLUMNS, which
  // give its size and not the child's. TERM and COLORTERM are replaced by fixed values, while
  // TERMINFO and the unrelated ones pass through.
  std::vector<std::string> environment = host::ChildTerminalEnvironment(
      {"HOME=/home/reader", "TERM=tmux-256color", "COLORTERM=24bit", "TMUX=/tmp/tmux-1/default,1,0",
       "TMUX_PANE=%3", "KITTY_WINDOW_ID=2", "KITTY_PID=77", "TERM_PROGRAM=WezTerm",
       "TERM_PROGRAM_VERSION=1", "VTE_VERSION=7000", "WT_SESSION=abc", "LINES=50", "COLUMNS=200",
       "TERMINFO=/usr/share/terminfo", "PATH=/usr/bin"});
  // Sorted first, so the comparison doesn't depend on the order in which the variables are
  // returned.
  std::sort(environment.begin(), environment.end());
  EXPECT_EQ(environment,
            (std::vector<std::string>{"COLORTERM=truecolor", "HOME=/home/reader", "PATH=/usr/bin",
                                      "TERM=xterm-256color", "TERMINFO=/usr/share/terminfo"}));
}

}  // namespace
