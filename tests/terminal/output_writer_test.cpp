/*
 * Checks, byte for byte, what an OutputWriter sends to bring a terminal up to date with a text
 * screen, and what DetectTerminalCapabilities makes of the environment and locale. Where the exact
 * bytes matter, a test compares strings; where only the result matters, it feeds them to
 * ModelTerminal, and ExpectShows compares the model with the screen cell by cell. Writer and model
 * both carry state from one update to the next, so a model has to receive its writer's updates
 * complete and in order. The detection tests change settings of the whole process, which their
 * fixture saves and puts back.
 */
#include "hosts/terminal/output_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "pc/code_page_437.h"

namespace host {
namespace {

using pc::kTextColumns;
using pc::kTextRows;
using pc::TextCell;

constexpr int kCells = kTextColumns * kTextRows;
using Screen = std::array<TextCell, kCells>;

// Grey on black: the cell the writer is also expected to use where it is given too few cells.
constexpr TextCell kBlank{' ', 0x07};
constexpr TerminalCapabilities kAnsi16Utf8{ColorDepth::kAnsi16, true};

Screen BlankScreen() {
  Screen screen;
  screen.fill(kBlank);
  return screen;
}

// 1-based, as the terminal counts.
TextCell& At(Screen& screen, int row, int column) {
  // Row 5, column 11 is index 4 * 80 + 10 = 330. Nothing checks the range, so callers keep to rows
  // 1-25 and columns 1-80.
  return screen[(row - 1) * kTextColumns + column - 1];
}

// Expected glyphs come from the pc conversions themselves, so a wrong entry there would not show
// up here; CharactersGoOutAsUtf8OrAsTheirAsciiStandIns spells its glyphs out for that reason.
std::string Glyph(uint8_t code, bool utf8) {
  std::string glyph;
  if (utf8) {
    pc::AppendCp437AsUtf8(glyph, code);
  } else {
    glyph.push_back(pc::Cp437ToAscii(code));
  }
  return glyph;
}

// An 80 x 25 terminal: cursor moves, SGR (kept as the sequence that was in force when a character
// was written) and UTF-8 characters. Anything the writer must never send fails the test, a
// character in the pending wrap after column 80 included.
class ModelTerminal {
 public:
  struct Cell {
    std::string glyph = "?";  // nothing drawn here yet
    std::string sgr;
  };

  // Position, colours and pending wrap last from call to call, as on a real terminal. A sequence
  // may not be split between calls, since Control reports one that the end of `bytes` cuts off.
  void Feed(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        at = Control(bytes, at);
      } else if (byte < 0x20 || byte == 0x7f) {
        ADD_FAILURE() << "control byte " << int{byte} << " at " << at;
        ++at;
      } else {
        // The lead byte tells how long a UTF-8 character is: U+2554 is E2 95 94, and E2 lies
        // between E0 and F0, so three bytes make one cell.
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        Put(std::string(bytes.substr(at, length)));
        at += length;
      }
    }
  }

  // Counts from 0, row by row, the same as an index into Screen.
  const Cell& cell(int index) const { return cells_[index]; }

 private:
  // Reads the sequence whose ESC is at `at` and returns the index of the byte after it. The result
  // is beyond `at` even after a failure, so Feed's loop cannot stall.
  size_t Control(std::string_view bytes, size_t at) {
    const size_t start = at;
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ADD_FAILURE() << "not a CSI sequence at " << at;
      return at + 1;
    }
    at += 2;
    // Only digits and semicolons count as parameters. A private sequence such as ESC[?25l stops at
    // the '?', which is then taken for the final byte and reported as unexpected.
    while (at < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[at])) || bytes[at] == ';')) {
      ++at;
    }
    if (at >= bytes.size()) {
      ADD_FAILURE() << "cut CSI sequence at " << start;
      return at;
    }
    // In ESC[12;40H starting at 0, the H is at 7, so five characters from index 2 are left:
    // "12;40".
    const std::string_view parameters = bytes.substr(start + 2, at - start - 2);
    const char final = bytes[at];
    if (final == 'm') {
      // A reset starts the colours afresh; an SGR without one adds to them (the background after
      // the foreground of 24-bit colour).
      const std::string sgr(bytes.substr(start, at + 1 - start));
      // The text of the sequences is kept, not the colours they mean. Starting over at a reset
      // lets the result equal one AttributeSgr string, even where that string consists of several
      // sequences.
      if (parameters.empty() || parameters.starts_with("0")) {
        sgr_ = sgr;
      } else {
        sgr_ += sgr;
      }
    } else if (final == 'H') {
      // A parameter left out counts as 1: ESC[H is 1;1, ESC[5H is 5;1 and ESC[;5H is 1;5.
      const size_t separator = parameters.find(';');
      const int row = separator == 0 || parameters.empty()
                          ? 1
                          : std::atoi(std::string(parameters.substr(0, separator)).c_str());
      const int column = separator == std::string_view::npos
                             ? 1
                             : std::atoi(std::string(parameters.substr(separator + 1)).c_str());
      EXPECT_TRUE(row >= 1 && row <= kTextRows && column >= 1 && column <= kTextColumns)
          << "move to " << row << ";" << column;
      row_ = row - 1;
      column_ = column - 1;
      // A move is the one thing that ends the pending wrap, so after column 80 the writer has to
      // send one before its next character.
      pendingWrap_ = false;
    } else {
      ADD_FAILURE() << "unexpected sequence " << bytes.substr(start, at + 1 - start);
    }
    return at + 1;
  }

  void Put(std::string glyph) {
    // Terminals differ on wrapping (autowrap off, no pending wrap), and at row 25 it scrolls.
    if (pendingWrap_) {
      ADD_FAILURE() << "a character after column 80 of row " << row_ + 1 << " relies on autowrap";
      // The character is dropped, so the cell in column 80 keeps what was drawn there.
      return;
    }
    cells_[row_ * kTextColumns + column_] = {std::move(glyph), sgr_};
    // The cursor stays on column 80 instead of going on to the next row; only a further character
    // would be a fault, so a row or a whole screen may end here.
    if (column_ == kTextColumns - 1) {
      pendingWrap_ = true;
    } else {
      ++column_;
    }
  }

  std::array<Cell, kCells> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pendingWrap_ = false;
  std::string sgr_;
};

// The terminal shows every cell of `screen`, each in its own colours.
void ExpectShows(const ModelTerminal& terminal, const Screen& screen,
                 TerminalCapabilities capabilities) {
  // Both tables are filled once for all 256 values, so the 2,000 cells need only lookups instead
  // of a conversion each.
  std::array<std::string, 256> glyphs;
  std::array<std::string, 256> sgrs;
  for (int code = 0; code < 256; ++code) {
    glyphs[code] = Glyph(static_cast<uint8_t>(code), capabilities.utf8);
    sgrs[code] = AttributeSgr(static_cast<uint8_t>(code), capabilities.colorDepth);
  }
  for (int index = 0; index < kCells; ++index) {
    const ModelTerminal::Cell& shown = terminal.cell(index);
    const TextCell& expected = screen[index];
    if (shown.glyph != glyphs[expected.character] || shown.sgr != sgrs[expected.attribute]) {
      ADD_FAILURE() << "row " << index / kTextColumns + 1 << ", column " << index % kTextColumns + 1
                    << " shows '" << shown.glyph << "' in " << shown.sgr.substr(1)
                    << "; expected code " << int{expected.character} << " in attribute "
                    << int{expected.attribute};
      // One wrong cell is enough: a single misplaced move could otherwise report hundreds of them.
      return;
    }
  }
}

// Writes both numbers even for the top left corner, so Move(1, 1) is not the short ESC[H that
// opens a full draw.
std::string Move(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Attribute 0x07 in 16 colours: reset, foreground 37, background 40. Spelled out rather than taken
// from AttributeSgr, so the exact comparisons check that function too.
const std::string kGreyOnBlack = "\x1b[0;37;40m";

TEST(OutputWriterTest, FullDrawOfAUniformScreenIsHomeOneColourAndEveryRow) {
  OutputWriter writer(kAnsi16Utf8);
  // Row 1 follows the home sequence directly. Every later row starts with its own move, because
  // running on from column 80 would rely on autowrap, and the colour stays in force across the
  // moves.
  std::string expected = "\x1b[0m\x1b[H" + kGreyOnBlack + std::string(kTextColumns, ' ');
  for (int row = 2; row <= kTextRows; ++row) expected += Move(row, 1) + std::string(80, ' ');
  EXPECT_EQ(writer.Update(BlankScreen()), expected);
}

TEST(OutputWriterTest, FullDrawShowsEveryCellInItsColoursAndEndsAtTheLastCell) {
  Screen screen = BlankScreen();
  // The high four bits of an attribute are the background and the low four the foreground: 0x1E is
  // yellow (14) on blue (1).
  At(screen, 1, 1) = {'A', 0x1E};
  At(screen, 25, 80) = {0xBC, 0x4F};  // double-line corner, white on red
  for (TerminalCapabilities capabilities : {TerminalCapabilities{ColorDepth::kTrueColor, true},
                                            TerminalCapabilities{ColorDepth::kAnsi256, true},
                                            TerminalCapabilities{ColorDepth::kAnsi16, true},
                                            TerminalCapabilities{ColorDepth::kAnsi8, false}}) {
    SCOPED_TRACE(static_cast<int>(capabilities.colorDepth));
    OutputWriter writer(capabilities);
    const std::string bytes = writer.Update(screen);
    EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[H" + AttributeSgr(0x1E, capabilities.colorDepth) +
                                  "A" + AttributeSgr(0x07, capabilities.colorDepth) + " "));
    // Nothing may follow the last character, neither a reset nor a move.
    EXPECT_TRUE(bytes.ends_with(AttributeSgr(0x4F, capabilities.colorDepth) +
                                Glyph(0xBC, capabilities.utf8)));
    // A new terminal for each depth, so that cells drawn in an earlier round cannot hide one left
    // out in this one.
    ModelTerminal terminal;
    terminal.Feed(bytes);
    ExpectShows(terminal, screen, capabilities);
  }
}

TEST(OutputWriterTest, UnchangedScreenSendsNothingAndInvalidateRedrawsInFull) {
  OutputWriter writer(kAnsi16Utf8);
  Screen screen = BlankScreen();
  At(screen, 12, 40) = {'*', 0x9C};
  const std::string fullDraw = writer.Update(screen);
  EXPECT_EQ(writer.Update(screen), "");
  writer.Invalidate();
  // Invalidate makes the writer forget what is shown, so the same bytes go out again; after that
  // it is up to date and the next update is empty.
  EXPECT_EQ(writer.Update(screen), fullDraw);
  EXPECT_EQ(writer.Update(screen), "");
}

TEST(OutputWriterTest, AViewStandsAtTheTopLeftAndAnotherViewRedrawsInFull) {
  OutputWriter writer(kAnsi16Utf8);
  Screen screen = BlankScreen();
  At(screen, 2, 2) = {'A', 0x07};
  // Screen rows 2-24 and columns 2-79, as a 78 x 23 terminal shows them.
  const ScreenView view{.top = 1, .left = 1, .rows = 23, .columns = 78};
  const std::string fullDraw = writer.Update(screen, view);
  EXPECT_TRUE(fullDraw.starts_with("\x1b[0m\x1b[H" + kGreyOnBlack + "A")) << fullDraw;
  EXPECT_TRUE(fullDraw.ends_with(Move(23, 1) + std::string(78, ' '))) << fullDraw;

  At(screen, 25, 80) = {'Z', 0x07};  // left out
  EXPECT_EQ(writer.Update(screen, view), "");
  At(screen, 3, 3) = {'B', 0x07};
  EXPECT_EQ(writer.Update(screen, view), Move(2, 2) + kGreyOnBlack + "B");
  // Leaving out the view means the whole screen, which differs from the view drawn last, so
  // nothing already shown can be reused.
  EXPECT_TRUE(writer.Update(screen).starts_with("\x1b[0m\x1b[H")) << "the whole screen again";
}

// In a bigger terminal every move is counted from where the view stands.
TEST(OutputWriterTest, APlacedViewIsDrawnWhereItStands) {
  OutputWriter writer(kAnsi16Utf8);
  Screen screen = BlankScreen();
  At(screen, 1, 1) = {'A', 0x07};
  // The offsets count from 0 and centre the screen: (30 - 25) / 2 = 2 and (100 - 80) / 2 = 10.
  // Cell 1, 1 therefore lands on 3;11 and cell 25, 80 on 27;90.
  const ScreenView view{.terminalTop = 2, .terminalLeft = 10};  // 80 x 25 in 100 x 30
  const std::string fullDraw = writer.Update(screen, view);
  EXPECT_TRUE(fullDraw.starts_with("\x1b[0m" + Move(3, 11) + kGreyOnBlack + "A")) << fullDraw;
  EXPECT_TRUE(fullDraw.ends_with(Move(27, 11) + std::string(80, ' '))) << fullDraw;
  At(screen, 25, 80) = {'Z', 0x07};
  EXPECT_EQ(writer.Update(screen, view), Move(27, 90) + kGreyOnBlack + "Z");
}

// `expected` is the complete output of the update, so one needless move or colour change fails the
// case.
struct ChangeCase {
  const char* description;
  std::vector<std::pair<std::pair<int, int>, TextCell>> changes;  // (row, column) and new cell
  std::string expected;
};

// On a blank screen whose row 5, column 11 holds a white-on-red 'x'.
TEST(OutputWriterTest, ChangesSendOnlyTheirCellsWithTheFewestMovesAndColourChanges) {
  const std::string yellowOnBlue = "\x1b[0;93;44m";
  // The choice is about length. Between columns 12 and 14 the unchanged blank costs one byte,
  // where the move ESC[5;14H costs seven. Between columns 10 and 12 lies the white-on-red 'x',
  // which would need its own colours and then the old ones again, so there the move is shorter.
  const std::vector<ChangeCase> cases = {
      {"two cells far apart in one colour: two moves, one SGR",
       {{{3, 10}, {'X', 0x1E}}, {{7, 20}, {'Y', 0x1E}}},
       Move(3, 10) + yellowOnBlue + "X" + Move(7, 20) + "Y"},
      {"two cells far apart in two colours: two moves, two SGRs",
       {{{3, 10}, {'X', 0x1E}}, {{7, 20}, {'Y', 0x07}}},
       Move(3, 10) + yellowOnBlue + "X" + Move(7, 20) + kGreyOnBlack + "Y"},
      {"neighbours need one move",
       {{{6, 10}, {'A', 0x07}}, {{6, 11}, {'B', 0x07}}},
       Move(6, 10) + kGreyOnBlack + "AB"},
      {"a short gap in the colours in force is sent again instead of a move",
       {{{5, 12}, {'A', 0x07}}, {{5, 14}, {'B', 0x07}}},
       Move(5, 12) + kGreyOnBlack + "A B"},
      {"a gap in other colours is moved over",
       {{{5, 10}, {'A', 0x07}}, {{5, 12}, {'B', 0x07}}},
       Move(5, 10) + kGreyOnBlack + "A" + Move(5, 12) + "B"},
      {"a long gap is moved over",
       {{{6, 10}, {'A', 0x07}}, {{6, 30}, {'B', 0x07}}},
       Move(6, 10) + kGreyOnBlack + "A" + Move(6, 30) + "B"},
      {"column 80 and the next row's first cell: a move, never a wrap",
       {{{4, 80}, {'A', 0x07}}, {{5, 1}, {'B', 0x07}}},
       Move(4, 80) + kGreyOnBlack + "A" + Move(5, 1) + "B"},
      {"a short gap across the end of a row is moved over, never wrapped",
       {{{4, 79}, {'A', 0x07}}, {{5, 2}, {'B', 0x07}}},
       Move(4, 79) + kGreyOnBlack + "A" + Move(5, 2) + "B"},
      {"the last cell ends the update",
       {{{25, 80}, {'Z', 0x07}}},
       Move(25, 80) + kGreyOnBlack + "Z"},
  };
  for (const ChangeCase& change : cases) {
    SCOPED_TRACE(change.description);
    Screen screen = BlankScreen();
    At(screen, 5, 11) = {'x', 0x4F};
    OutputWriter writer(kAnsi16Utf8);
    // Makes the starting screen the one the writer believes is shown; its bytes are not of
    // interest. This draw ends in grey on black, yet the cases expect that colour to be sent
    // again: an update does not count on colours left from the one before.
    writer.Update(screen);
    for (const auto& [position, cell] : change.changes) {
      At(screen, position.first, position.second) = cell;
    }
    EXPECT_EQ(writer.Update(screen), change.expected);
  }
}

TEST(OutputWriterTest, ABarMoveSendsTheTwoRowsOfTheBarOnly) {
  constexpr uint8_t kMenu = 0x1F;
  constexpr uint8_t kBar = 0x70;
  constexpr int kLeft = 17;
  constexpr int kWidth = 46;
  Screen screen;
  screen.fill({' ', kMenu});
  auto paintBar = [&](int row, uint8_t attribute) {
    for (int column = kLeft; column < kLeft + kWidth; ++column) {
      // The letter depends on the column alone, so rows 8 and 9 hold the same text and moving the
      // bar changes nothing but attributes.
      At(screen, row, column) = {static_cast<uint8_t>('a' + column % 26), attribute};
    }
  };
  paintBar(8, kBar);
  paintBar(9, kMenu);
  OutputWriter writer(kAnsi16Utf8);
  writer.Update(screen);

  paintBar(8, kMenu);
  paintBar(9, kBar);
  auto rowText = [&](int row) {
    std::string text;
    for (int column = kLeft; column < kLeft + kWidth; ++column) {
      text.push_back(static_cast<char>(At(screen, row, column).character));
    }
    return text;
  };
  // One move, one SGR and 46 characters for each row; the cells left and right of the bar are
  // unchanged and must not appear.
  EXPECT_EQ(writer.Update(screen), Move(8, kLeft) + AttributeSgr(kMenu, ColorDepth::kAnsi16) +
                                       rowText(8) + Move(9, kLeft) +
                                       AttributeSgr(kBar, ColorDepth::kAnsi16) + rowText(9));
}

// Random edits, frame after frame: whatever the writer leaves out or moves over, the terminal
// still ends up showing the screen.
TEST(OutputWriterTest, TheTerminalShowsTheScreenAfterEveryUpdateOfRandomEdits) {
  constexpr std::array<uint8_t, 4> kAttributes = {0x07, 0x1E, 0x70, 0xCF};
  for (TerminalCapabilities capabilities : {TerminalCapabilities{ColorDepth::kTrueColor, true},
                                            TerminalCapabilities{ColorDepth::kAnsi8, false}}) {
    // A fixed seed makes a failure repeatable, and seeding inside the loop gives both kinds of
    // terminal the same edits.
    std::mt19937 random(1994);
    // Gives 0 to count - 1, so `count` must be above 0.
    auto pick = [&](int count) { return static_cast<int>(random() % count); };
    OutputWriter writer(capabilities);
    ModelTerminal terminal;
    Screen screen = BlankScreen();
    for (int frame = 0; frame < 200; ++frame) {
      SCOPED_TRACE(frame);
      // Can be 0, which also tests frames where nothing has changed.
      const int edits = pick(12);
      for (int edit = 0; edit < edits; ++edit) {
        const int start = pick(kCells);
        // Cut off at the end of the screen: from cell 1,998 at most two are left. A run may cross
        // the end of a row, which the writer has to handle with a move.
        const int length = std::min(1 + pick(6), kCells - start);
        const TextCell cell{static_cast<uint8_t>(pick(256)), kAttributes[pick(4)]};
        for (int index = start; index < start + length; ++index) {
          // Some cells keep their character and change colour only, as under a moving bar.
          screen[index] = pick(2) ? cell : TextCell{screen[index].character, cell.attribute};
        }
      }
      // Frames 49, 99, 149 and 199 are redrawn in full over a terminal that already shows
      // something.
      if (frame % 50 == 49) writer.Invalidate();
      terminal.Feed(writer.Update(screen));
      ExpectShows(terminal, screen, capabilities);
      // The terminal keeps its wrong cells, so later frames would mostly repeat the same failure.
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(OutputWriterTest, AShortScreenIsPaddedWithBlanks) {
  OutputWriter writer(kAnsi16Utf8);
  // Only 80 of the 2,000 cells; the other 24 rows have to come out as kBlank.
  const std::vector<TextCell> firstRow(kTextColumns, TextCell{'#', 0x1E});
  ModelTerminal terminal;
  terminal.Feed(writer.Update(firstRow));
  Screen expected = BlankScreen();
  std::copy(firstRow.begin(), firstRow.end(), expected.begin());
  ExpectShows(terminal, expected, kAnsi16Utf8);
}

TEST(OutputWriterTest, CharactersGoOutAsUtf8OrAsTheirAsciiStandIns) {
  struct Case {
    uint8_t code;
    std::string utf8;
    char ascii;
  };
  const std::vector<Case> cases = {
      {0xC9, "\u2554", '+'}, {0xCD, "\u2550", '-'}, {0xBA, "\u2551", '|'}, {0xC4, "\u2500", '-'},
      {0xB3, "\u2502", '|'}, {0xDA, "\u250C", '+'}, {0xB0, "\u2591", '#'}, {0xDB, "\u2588", '#'},
      {0x01, "\u263A", '?'}, {0x00, " ", ' '},      {'A', "A", 'A'},       {0xF0, "\u2261", '='},
      {0x18, "\u2191", '^'}, {0x19, "\u2193", 'v'}, {0x1A, "\u2192", '>'}, {0x1B, "\u2190", '<'},
      {0x1E, "\u25B2", '^'}, {0x1F, "\u25BC", 'v'}, {0x10, "\u25BA", '>'}, {0x11, "\u25C4", '<'},
  };
  for (bool utf8 : {true, false}) {
    OutputWriter writer({ColorDepth::kAnsi16, utf8});
    Screen screen = BlankScreen();
    writer.Update(screen);
    std::string expected = Move(2, 1) + kGreyOnBlack;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Only the character changes and the cells are neighbours, so one move and one SGR serve the
      // whole row. Code 0x00 has to appear as a blank, never as a control byte.
      At(screen, 2, static_cast<int>(i) + 1).character = cases[i].code;
      expected += utf8 ? cases[i].utf8 : std::string(1, cases[i].ascii);
    }
    EXPECT_EQ(writer.Update(screen), expected) << (utf8 ? "UTF-8" : "ASCII");
  }
}

// Detection reads the process's environment and locale; each test sets them and gets the old ones
// back.
class TerminalCapabilitiesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // Copied before unsetenv, which may invalidate the pointer. The empty optional keeps "not
      // set" apart from "set to nothing", and the entries stand in the order of kVariables for
      // TearDown.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    // With a null locale this only asks for the current one; the answer is copied because a later
    // setlocale may overwrite it.
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    // A valid descriptor that is no terminal, so the tests run without one.
    terminalFd_ = open("/dev/null", O_RDWR);
  }

  void TearDown() override {
    for (size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    std::setlocale(LC_ALL, savedLocale_.c_str());
    close(terminalFd_);
    // The path is empty unless InstallTerminfo ran; it is set before tic is tried, so a failed
    // compilation is cleared away as well.
    if (!terminfoDirectory_.empty()) std::filesystem::remove_all(terminfoDirectory_);
  }

  // A null argument leaves its variable as it is, so values from an earlier call in the same test
  // stay in force.
  ColorDepth DepthFor(const char* term, const char* colorTerm = nullptr) {
    if (term) setenv("TERM", term, 1);
    if (colorTerm) setenv("COLORTERM", colorTerm, 1);
    return DetectTerminalCapabilities(terminalFd_).colorDepth;
  }

  // Compiles terminfo entries of our own, for terminals the system's database may lack.
  bool InstallTerminfo(std::string_view source) {
    // The process id keeps test processes running at the same time out of each other's directory.
    terminfoDirectory_ = std::filesystem::temp_directory_path() /
                         ("output_writer_test_terminfo_" + std::to_string(getpid()));
    std::filesystem::create_directories(terminfoDirectory_);
    const std::filesystem::path sourceFile = terminfoDirectory_ / "entries.src";
    // The temporary stream closes at the end of the statement, so the text is on disk before tic
    // reads it.
    std::ofstream(sourceFile) << source;
    // Without -x, tic would drop capabilities it does not know as standard, such as the RGB flag.
    const std::string command = "tic -x -o '" + terminfoDirectory_.string() + "' '" +
                                sourceFile.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    setenv("TERMINFO", terminfoDirectory_.c_str(), 1);
    return true;
  }

  // Whatever a test sets must be listed here, or it would leak into the next one. TMUX is included
  // because the tests may themselves run inside tmux.
  static constexpr std::array<const char*, 4> kVariables = {"TERM", "COLORTERM", "TERMINFO",
                                                            "TMUX"};
  std::vector<std::optional<std::string>> saved_;
  std::string savedLocale_;
  std::filesystem::path terminfoDirectory_;
  int terminalFd_ = -1;
};

TEST_F(TerminalCapabilitiesTest, ColorTermTrueColorOr24BitWins) {
  EXPECT_EQ(DepthFor("xterm", "truecolor"), ColorDepth::kTrueColor);
  EXPECT_EQ(DepthFor("linux", "24bit"), ColorDepth::kTrueColor);
  // Any other COLORTERM value is no proof of 24-bit colour, so the terminfo entry decides.
  EXPECT_EQ(DepthFor("linux", "yes"), ColorDepth::kAnsi8);
}

TEST_F(TerminalCapabilitiesTest, TerminfoColourCountDecides) {
  EXPECT_EQ(DepthFor("xterm-256color"), ColorDepth::kAnsi256);
  EXPECT_EQ(DepthFor("xterm-16color"), ColorDepth::kAnsi16);
  // A count between two depths goes down to the lower one, as the terminal could not show all 256.
  EXPECT_EQ(DepthFor("rxvt-unicode"), ColorDepth::kAnsi16);  // 88 colours
  EXPECT_EQ(DepthFor("linux"), ColorDepth::kAnsi8);
  EXPECT_EQ(DepthFor("vt100"), ColorDepth::kAnsi8);  // no colours at all: the 8 are the least
}

TEST_F(TerminalCapabilitiesTest, UnderTmuxThe256ColourPaletteAtLeast) {
  setenv("TMUX", "/tmp/tmux-1000/default,1234,0", 1);
  EXPECT_EQ(DepthFor("screen"), ColorDepth::kAnsi256);
  EXPECT_EQ(DepthFor("tmux-256color"), ColorDepth::kAnsi256);
  // The 256 colours are a minimum, not a limit: COLORTERM still raises the depth.
  EXPECT_EQ(DepthFor("screen", "truecolor"), ColorDepth::kTrueColor);
}

// Where the terminal has shown more than its terminfo entry says, the better depth is drawn; the
// colour questions are asked unless 24-bit colour is known, and never on the Linux console.
TEST_F(TerminalCapabilitiesTest, WhatTheTerminalShowedRaisesTheDepthAndDecidesTheQuestions) {
  // The first depth is the detected one, the second what the terminal showed. The better of the
  // two wins, so an answer never lowers the depth, and no answer changes nothing.
  EXPECT_EQ(BestColorDepth(ColorDepth::kAnsi8, ColorDepth::kTrueColor), ColorDepth::kTrueColor);
  EXPECT_EQ(BestColorDepth(ColorDepth::kAnsi8, ColorDepth::kAnsi256), ColorDepth::kAnsi256);
  EXPECT_EQ(BestColorDepth(ColorDepth::kAnsi8, std::nullopt), ColorDepth::kAnsi8);
  EXPECT_EQ(BestColorDepth(ColorDepth::kTrueColor, ColorDepth::kAnsi256), ColorDepth::kTrueColor);
  const struct {
    const char* term;
    const char* colorTerm;
    bool asks;
  } cases[] = {
      {"xterm", nullptr, true},  {"xterm-256color", nullptr, true},   {"xterm", "truecolor", false},
      {"linux", nullptr, false}, {"no-such-terminal", nullptr, true},
  };
  for (const auto& c : cases) {
    // Needed because DepthFor leaves COLORTERM alone when given null: "linux" would otherwise
    // inherit "truecolor" from the case before it.
    unsetenv("COLORTERM");
    DepthFor(c.term, c.colorTerm);
    EXPECT_EQ(AsksForColors(DetectTerminalCapabilities(terminalFd_)), c.asks) << c.term;
  }
}

TEST_F(TerminalCapabilitiesTest, MissingOrUnknownTerminalFallsBackToSixteenColours) {
  // Has to come first, while SetUp's unset TERM still holds. A terminal nothing is known about
  // gets 16 colours, more than the 8 of a known entry without any, such as vt100.
  EXPECT_EQ(DepthFor(nullptr), ColorDepth::kAnsi16);
  EXPECT_EQ(DepthFor(""), ColorDepth::kAnsi16);
  EXPECT_EQ(DepthFor("no-such-terminal-qpl1"), ColorDepth::kAnsi16);
}

TEST_F(TerminalCapabilitiesTest, TerminfoRgbFlagOrDirectColourCountIsTrueColor) {
  // The first entry claims only 8 colours, so the flag alone must decide; the second has no flag,
  // and its count is 256 * 256 * 256.
  if (!InstallTerminfo("qpl1-rgb|direct colour by flag,\n\tRGB, colors#8,\n"
                       "qpl1-direct|direct colour by count,\n\tcolors#16777216,\n")) {
    GTEST_SKIP() << "tic cannot compile terminfo entries here";
  }
  EXPECT_EQ(DepthFor("qpl1-rgb"), ColorDepth::kTrueColor);
  EXPECT_EQ(DepthFor("qpl1-direct"), ColorDepth::kTrueColor);
}

TEST_F(TerminalCapabilitiesTest, DumbTerminalsAndEntriesWithoutCursorAddressingCannotShowIt) {
  auto addressing = [&](const char* term) {
    if (term) {
      setenv("TERM", term, 1);
    } else {
      unsetenv("TERM");
    }
    return DetectTerminalCapabilities(terminalFd_).cursorAddressing;
  };
  EXPECT_FALSE(addressing("dumb"));
  EXPECT_TRUE(addressing("vt100"));
  EXPECT_TRUE(addressing("xterm-256color"));
  // Unknown here (an entry left behind on another machine) or unset: driven as an xterm.
  EXPECT_TRUE(addressing("no-such-terminal-qpl1"));
  EXPECT_TRUE(addressing(nullptr));
  // The entry has no cup, the capability that moves the cursor, though it is otherwise valid and
  // known.
  if (!InstallTerminfo("qpl1-lines|prints lines only,\n\tcols#80, bel=^G, cr=\\r,\n")) {
    GTEST_SKIP() << "tic cannot compile terminfo entries here";
  }
  EXPECT_FALSE(addressing("qpl1-lines"));
}

TEST_F(TerminalCapabilitiesTest, Utf8ComesFromTheLocalesCodeset) {
  // Stops the test where this locale is not installed, as the check after it would then run in
  // another one.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_TRUE(DetectTerminalCapabilities(terminalFd_).utf8);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_FALSE(DetectTerminalCapabilities(terminalFd_).utf8);
}

}  // namespace
}  // namespace host
