/*
 * Runs short lambdas against a Console on a headless host and checks what they leave behind:
 * screen cells, cursor, keyboard buffer, DOS commands and the error report. A test first sets up
 * its input, such as scripted keys, polls or DOS outcomes, and then calls Run, which hands the
 * console to the lambda and returns a RunOutcome telling whether the program returned or ended
 * with a report. The host outlives the run, so the assertions read its state afterwards.
 * Table-driven tests build a new host for each case, so no cursor, colour or screen content
 * carries over.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "console/error_report.h"
#include "console/random_source.h"
#include "hosts/headless/headless_host.h"
#include "shell/center_text.h"
#include "tests/screen_fixture.h"

namespace {

using console::Console;
using host::HeadlessHost;
using host::HeadlessSettings;
using host::RunOutcome;
using screen_fixture::BlankScreen;
using screen_fixture::EndedWithReport;
using screen_fixture::RowSpan;

constexpr std::string_view kIllegalFunctionCall = "Illegal function call";

// Puts "row N" at the start of every row, so a scroll shows where each row went.
void LabelEveryRow(Console& console) {
  for (int16_t row = 1; row <= 25; ++row) {
    console.LocateCursor(row, 1);
    // No new line is asked for here: on rows 24 and 25 it would scroll away labels already
    // written.
    console.PrintText("row " + std::to_string(row), false);
  }
}

// Six columns hold "row 25" exactly, so a one-digit row comes back with a trailing space, as in
// "row 2 ".
std::string RowLabel(const HeadlessHost& host, int row) {
  return RowSpan(host, row, 1, 6);
}

// --- Colours ---------------------------------------------------------------------------------

struct ColorRequest {
  // An empty optional leaves that colour as it was; it does not reset it to the default.
  std::optional<int16_t> foreground, background;
};

// The requests are applied in order, and the attribute is the one expected after the last of them.
struct ColorCase {
  const char* what;
  std::vector<ColorRequest> requests;
  uint8_t attribute;
};

// The low four bits of an attribute are the foreground, the next three the background and the top
// bit is blinking. A foreground from 16 up sets the blink bit and counts by its low four bits: 30
// on 0 is 0x80 + 14 = 0x8E. In the case that omits the background, 6 stays in effect, so 30 gives
// 0x80 + 0x60 + 0x0E = 0xEE.
const ColorCase kColorCases[] = {
    {"the colours start as 7 on 0", {}, 0x07},
    {"yellow on blue", {{14, 1}}, 0x1E},
    {"a foreground of 30 is yellow, blinking", {{30, 0}}, 0x8E},
    {"a foreground of 16 is black, blinking", {{16, 7}}, 0xF0},
    {"a background of 9 counts by its low three bits, as blue", {{15, 9}}, 0x1F},
    {"a background of 15 counts as light grey", {{0, 15}}, 0x70},
    {"an omitted background keeps the one in effect", {{7, 6}, {30, std::nullopt}}, 0xEE},
    {"an omitted foreground keeps the one in effect", {{14, 1}, {std::nullopt, 4}}, 0x4E},
    {"both omitted change nothing", {{14, 1}, {std::nullopt, std::nullopt}}, 0x1E},
};

TEST(ConsoleColors, OutputAndClearingUseThePairInEffect) {
  for (const ColorCase& c : kColorCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    ASSERT_EQ(host.Run([&](Console& console) {
                    for (const ColorRequest& request : c.requests) {
                      console.SetColor(request.foreground, request.background);
                    }
                    console.ClearScreen();
                    console.LocateCursor(3, 5);
                    console.PrintText("x", false);
                  })
                  .kind,
              RunOutcome::Kind::kReturned);
    EXPECT_EQ(host.console().CurrentAttribute(), c.attribute);
    EXPECT_EQ(host.Cell(3, 5), (pc::TextCell{'x', c.attribute}));
    // Nothing was printed in this corner, so its colour can only come from ClearScreen, while the
    // cell above it shows the colour used by PrintText.
    EXPECT_EQ(host.Cell(25, 80), (pc::TextCell{' ', c.attribute}));
  }
}

TEST(ConsoleColors, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  HeadlessHost host;
  host.Run([](Console& console) {
    LabelEveryRow(console);
    console.SetColor(0, 4);
    console.ClearScreen();
  });
  // Black on red is 0 + 4 * 16 = 0x40. The labels left the cursor on row 25, so finding it at row
  // 1, column 1 shows that the clear moved it.
  EXPECT_TRUE(BlankScreen(host, 0x40));
  EXPECT_EQ(host.pc().display.cursorRow(), 1);
  EXPECT_EQ(host.pc().display.cursorColumn(), 1);
}

// --- Bad arguments -----------------------------------------------------------------------------

struct BadCall {
  const char* what;
  std::function<void(Console&)> call;
};

// Apart from the text of 100000 characters, the entries lie one step outside an accepted range.
// The centred texts fail through their column: 81 characters give 41 - 40.5 = 0.5, which rounds to
// 0, and 100000 give -49959, which is below the smallest int16_t.
const BadCall kBadCalls[] = {
    {"foreground 32", [](Console& c) { c.SetColor(32, 0); }},
    {"foreground -1", [](Console& c) { c.SetColor(-1, 0); }},
    {"background 16", [](Console& c) { c.SetColor(7, 16); }},
    {"background -1", [](Console& c) { c.SetColor(7, -1); }},
    {"cursor on row 0", [](Console& c) { c.LocateCursor(0, 1); }},
    {"cursor on row 26", [](Console& c) { c.LocateCursor(26, 1); }},
    {"cursor on column 0", [](Console& c) { c.LocateCursor(1, 0); }},
    {"cursor on column 81", [](Console& c) { c.LocateCursor(1, 81); }},
    {"attribute of row 0", [](Console& c) { c.ReadCellAttribute(0, 1); }},
    {"attribute of row 26", [](Console& c) { c.ReadCellAttribute(26, 1); }},
    {"attribute of column 81", [](Console& c) { c.ReadCellAttribute(1, 81); }},
    {"a command line of 125 characters", [](Console& c) { c.RunCommand(std::string(125, 'a')); }},
    {"a centred text of 81 characters (column 0.5 goes to 0)",
     [](Console& c) { shell::CenterText(c, 1, std::string(81, 'a')); }},
    {"a centred text whose column is beyond 16 bits",
     [](Console& c) { shell::CenterText(c, 1, std::string(100000, 'a')); }},
};

TEST(ConsoleArguments, ABadArgumentEndsTheProgramWithIllegalFunctionCall) {
  for (const BadCall& c : kBadCalls) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    const std::vector<pc::TextCell> before = host.Snapshot();
    EXPECT_TRUE(EndedWithReport(host.Run(c.call), kIllegalFunctionCall));
    // The snapshots can be equal because a host with default settings keeps the report off the
    // screen. With ReportingOnScreen the report itself would change cells.
    EXPECT_EQ(host.Snapshot(), before);
    // The command line that is too long must be refused before it is handed to DOS, where it would
    // be recorded.
    EXPECT_TRUE(host.dos().commands().empty());
  }
}

// The counterpart of kBadCalls, with the outermost values that still work. A refused call would
// end the run with a report, so the one check for kReturned covers the whole list.
TEST(ConsoleArguments, TheLimitsThemselvesAreAccepted) {
  HeadlessHost host;
  const std::string longestLine(124, 'a');
  EXPECT_EQ(host.Run([&](Console& console) {
                  console.SetColor(31, 15);
                  console.SetColor(0, 0);
                  console.LocateCursor(25, 80);
                  console.LocateCursor(1, 1);
                  console.ReadCellAttribute(25, 80);
                  console.RunCommand(longestLine);
                  // 80 characters start at column 41 - 40 = 1 and fill the row exactly.
                  shell::CenterText(console, 10, std::string(80, 'a'));
                })
                .kind,
            RunOutcome::Kind::kReturned);
  EXPECT_EQ(host.dos().commands(), std::vector<std::string>{longestLine});
  EXPECT_EQ(RowSpan(host, 10, 1, 80), std::string(80, 'a'));
}

// --- PrintText: wrap and scroll ----------------------------------------------------------------

TEST(ConsolePrintText, ATextEndingOnColumn80TakesItsNewLineOnlyOnce) {
  HeadlessHost host;
  host.Run([](Console& console) {
    console.LocateCursor(3, 79);
    console.PrintText("ab", true);
  });
  EXPECT_EQ(RowSpan(host, 3, 79, 80), "ab");
  // Filling column 80 and the requested new line together move the cursor down by one row. If both
  // counted, it would be on row 5.
  EXPECT_EQ(host.pc().display.cursorRow(), 4);
  EXPECT_EQ(host.pc().display.cursorColumn(), 1);
}

TEST(ConsolePrintText, ACharacterPastColumn80GoesOnAtColumn1OfTheNextRow) {
  HeadlessHost host;
  host.Run([](Console& console) {
    console.LocateCursor(3, 78);
    console.PrintText("abcde", false);
  });
  EXPECT_EQ(RowSpan(host, 3, 78, 80), "abc");
  // "abc" fills columns 78 to 80, and "de" goes on at column 1. The space is the untouched cell at
  // column 3, where the cursor now waits.
  EXPECT_EQ(RowSpan(host, 4, 1, 3), "de ");
  EXPECT_EQ(host.pc().display.cursorRow(), 4);
  EXPECT_EQ(host.pc().display.cursorColumn(), 3);
}

// Where the labelled rows 22-25 end up, and the cursor, after one print.
struct ScrollCase {
  const char* what;
  int16_t row, column;
  std::string_view text;
  bool newLine;
  // Index 0 is row 22, so the expected label of a row is at row - 22.
  std::array<std::string_view, 4> rows22to25;
  int cursorRow, cursorColumn;
};

// The scroll region is rows 1 to 24, and row 25 keeps its label in every case. In the last case
// "a" and "b" land on row 25 in columns 79 and 80, rows 1 to 24 then move up, and "c" is written
// at row 24, column 1, which leaves the cursor in column 2.
const ScrollCase kScrollCases[] = {
    {"a new line on row 23 only moves the cursor",
     23,
     1,
     "",
     true,
     {"row 22", "row 23", "row 24", "row 25"},
     24,
     1},
    {"a new line on row 24 scrolls rows 1-24 and keeps the cursor on row 24",
     24,
     1,
     "",
     true,
     {"row 23", "row 24", "      ", "row 25"},
     24,
     1},
    {"a new line on row 25 scrolls the rows above it and puts the cursor on row 24",
     25,
     1,
     "",
     true,
     {"row 23", "row 24", "      ", "row 25"},
     24,
     1},
    {"a text wrapping off row 25 goes on at row 24 after the scroll",
     25,
     79,
     "abc",
     false,
     {"row 23", "row 24", "c     ", "row 25"},
     24,
     2},
};

TEST(ConsolePrintText, OnlyTheScrollRegionAboveTheLastRowScrolls) {
  for (const ScrollCase& c : kScrollCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    host.Run([&](Console& console) {
      LabelEveryRow(console);
      console.SetColor(15, 1);
      console.LocateCursor(c.row, c.column);
      console.PrintText(c.text, c.newLine);
    });
    for (int row = 22; row <= 25; ++row) {
      EXPECT_EQ(RowLabel(host, row), c.rows22to25[row - 22]) << "row " << row;
    }
    EXPECT_EQ(host.pc().display.cursorRow(), c.cursorRow);
    EXPECT_EQ(host.pc().display.cursorColumn(), c.cursorColumn);
  }
}

TEST(ConsolePrintText, AScrollBlanksTheRegionsBottomRowInTheCurrentColours) {
  HeadlessHost host;
  host.Run([](Console& console) {
    LabelEveryRow(console);
    console.SetColor(14, 4);
    console.LocateCursor(24, 1);
    console.PrintText("", true);
  });
  // The region starts at the top of the screen, so the old row 1 is lost and row 2 takes its
  // place.
  EXPECT_EQ(RowLabel(host, 1), "row 2 ");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(host.Cell(24, column), (pc::TextCell{' ', 0x4E})) << "column " << column;
  }
  // Row 25 was labelled before SetColor, in the starting colours 7 on 0. Finding 0x07 here shows
  // that the scroll neither moved nor recoloured it.
  EXPECT_EQ(host.Cell(25, 1).attribute, 0x07);
}

// --- Keys ----------------------------------------------------------------------------------

// A program that lays its page out to the host's room sets a text grid of that size; text, clears
// and scrolls keep to it, and a mode switch brings back 80 x 25.
TEST(ConsoleTextGrid, AGridOfTheHostsSizeWrapsClearsAndScrollsAtItsOwnWidth) {
  HeadlessHost host;
  // The room has to be set before the run, because the program asks for it through RoomForText and
  // sizes its grid from the answer.
  host.SetRoomForText({100, 3});
  ASSERT_EQ(host.Run([](Console& console) {
                  const pc::TextArea room = console.RoomForText();
                  console.display().SetTextSize(room.columns, room.rows);
                  console.SetColor(14, 1);
                  console.ClearScreen();
                  console.LocateCursor(2, 5);
                  console.PrintText("m", false);
                  // "c" wraps from the last row, which scrolls the rows above it.
                  console.LocateCursor(3, 99);
                  console.PrintText("abc", false);
                })
                .kind,
            RunOutcome::Kind::kReturned);
  const pc::DisplayAdapter& display = host.display();
  EXPECT_EQ(display.textColumns(), 100);
  EXPECT_EQ(display.textRows(), 3);
  ASSERT_EQ(display.Cells().size(), 300u);
  EXPECT_EQ(display.Cell(3, 99).character, 'a');
  EXPECT_EQ(display.Cell(3, 100).character, 'b');
  // The last row stays in place, as row 25 does on the usual screen. "a" and "b" fill row 3 up to
  // column 100, the scroll carries "m" from row 2 to row 1, and "c" goes on at the start of the
  // blanked row 2.
  EXPECT_EQ(display.Cell(2, 1).character, 'c');
  EXPECT_EQ(display.Cell(1, 5).character, 'm');
  EXPECT_EQ(display.Cell(2, 5), (pc::TextCell{' ', 0x1E}));
  EXPECT_EQ(display.Cell(1, 100), (pc::TextCell{' ', 0x1E}));

  // The reference taken above still shows the adapter after the switch, now with 80 * 25 = 2000
  // cells.
  host.pc().display.SetMode(pc::kTextMode);
  EXPECT_EQ(display.textColumns(), 80);
  EXPECT_EQ(display.Cells().size(), 2000u);
}

TEST(ConsoleKeys, ReadKeyNeverWaitsAndGivesExtendedKeysAsNulAndScanCode) {
  HeadlessHost host;
  // The script has four steps, and the four ReadKey calls below take one each. The empty poll
  // comes first, so a ReadKey that waited would give "a" instead of an empty string.
  host.EmptyPoll().Char('a').Extended(pc::scan::kUp).Char(static_cast<char>(pc::key::kEnter));
  std::vector<std::string> keys;
  host.Run([&](Console& console) {
    for (int poll = 0; poll < 4; ++poll) keys.push_back(console.ReadKey());
  });
  // The length 2 is needed: built from a plain C string, the text would stop at its leading NUL
  // and be empty.
  EXPECT_EQ(keys, (std::vector<std::string>{"", "a", std::string("\0H", 2), "\r"}));
}

TEST(ConsoleKeys, KeysTypedAheadAreTakenInOrderWithoutAskingTheHost) {
  HeadlessHost host;
  // Push puts a key into the keyboard buffer at once, while Char on the host scripts a key that
  // arrives only when the host is asked. That is why the count of idle calls stays at 0 here.
  host.pc().keyboard.Push(pc::BiosKey::Char('1'));
  host.pc().keyboard.Push(pc::BiosKey::Char('2'));
  std::string typed;
  host.Run([&](Console& console) {
    typed += console.ReadKey();
    typed += console.ReadKey();
  });
  EXPECT_EQ(typed, "12");
  EXPECT_EQ(host.idleCalls(), 0u);
}

// --- CenterText ------------------------------------------------------------------------------

struct CenterCase {
  size_t length;
  int16_t column;  // 41 - length / 2, a half going to the even neighbour
};

// The odd lengths fix the rounding of halves: 25 gives 28.5 and goes down to 28, 23 gives 29.5 and
// goes up to 30, and 1 gives 40.5 and goes to 40. Always rounding one way would fail some of them.
constexpr CenterCase kCenterCases[] = {
    {46, 18}, {30, 26}, {26, 28}, {25, 28}, {23, 30}, {12, 35}, {6, 38}, {1, 40}, {0, 41}, {80, 1},
};

TEST(CenterText, StartsAtTheRoundedColumnAndLeavesTheCursorOnTheNextRow) {
  for (const CenterCase& c : kCenterCases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    EXPECT_EQ(shell::CenteredColumn(c.length), c.column);
    HeadlessHost host;
    host.Run([&](Console& console) { shell::CenterText(console, 10, std::string(c.length, '#')); });
    // The three parts always add up to 80 columns. Length 25 gives 27 spaces, 25 marks and 28
    // spaces.
    EXPECT_EQ(RowSpan(host, 10, 1, 80), std::string(c.column - 1, ' ') +
                                            std::string(c.length, '#') +
                                            std::string(81 - c.column - c.length, ' '));
    // With 80 characters the text ends on column 80, so this also relies on the new line there
    // being taken only once.
    EXPECT_EQ(host.pc().display.cursorRow(), 11);
    EXPECT_EQ(host.pc().display.cursorColumn(), 1);
  }
}

// --- Time and chance -------------------------------------------------------------------------

TEST(ConsoleTime, TimeOfDayIsTheSecondsSinceMidnightToTheHundredth) {
  struct Case {
    double seconds;
    float timeOfDay;
  };
  // The expected values are cut to the hundredth, not rounded: 45296.789 becomes 45296.78, and the
  // last moment of the day stays at 86399.99 instead of reaching 86400.
  for (const Case& c :
       {Case{45296.789, 45296.78f}, Case{0.004, 0.0f}, Case{86399.999, 86399.99f}}) {
    SCOPED_TRACE(c.seconds);
    HeadlessSettings settings;
    settings.secondsSinceMidnight = c.seconds;
    HeadlessHost host(settings);
    EXPECT_FLOAT_EQ(host.console().TimeOfDay(), c.timeOfDay);
  }
}

TEST(ConsoleRandom, TheSameSeedGivesTheSameSequenceWithinZeroToOne) {
  console::XorshiftRandom first, second, other;
  first.Seed(45296.78);
  second.Seed(45296.78);
  other.Seed(45296.79);
  int differences = 0;
  for (int draw = 0; draw < 10000; ++draw) {
    const float value = first.Next();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    ASSERT_EQ(value, second.Next());
    // All three generators are drawn once per turn, so the values compared belong to the same
    // position in their sequences. The comparison adds 1 for each difference, and the limit of
    // 9000 below leaves room for values that happen to agree.
    differences += value != other.Next();
  }
  EXPECT_GT(differences, 9000);
}

// The program seeds with the time of day as a single-precision value: seeds a hundredth apart,
// with few bits set. Their first draws (which choose the saver's effect) must still spread over
// the whole range, not fall on a few values.
TEST(ConsoleRandom, SeedsAHundredthApartStartUnrelatedSequences) {
  std::set<int> firstDrawTenths;
  int belowHalf = 0;
  for (int hundredths = 0; hundredths < 200; ++hundredths) {
    console::XorshiftRandom random;
    // Near 54000 neighbouring floats are 1/256 apart, so seeds a hundredth apart stay distinct
    // after the cast. Widened back to double, the value has at most 24 significant bits.
    random.Seed(static_cast<double>(static_cast<float>(54000.0 + hundredths / 100.0)));
    const float first = random.Next();
    // The draw is below 1, so this gives a tenth from 0 to 9, and all ten must turn up among the
    // 200 seeds.
    firstDrawTenths.insert(static_cast<int>(first * 10));
    belowHalf += first < 0.5f;
  }
  EXPECT_EQ(firstDrawTenths.size(), 10u);
  // An even spread puts about 100 of the 200 first draws below one half; the limits allow 30
  // either way.
  EXPECT_GT(belowHalf, 70);
  EXPECT_LT(belowHalf, 130);
}

// --- The error report ------------------------------------------------------------------------

TEST(ErrorReport, NamesTheMessageTheModuleAndAnAddress) {
  HeadlessHost host;
  RunOutcome outcome =
      host.Run([](Console& console) { console.Fail(pc::DosError::kPathNotFound); });
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kProgramEnded);
  // regex_match has to consume the whole report, so the new lines at both ends and the spaces
  // after the module name are checked too.
  EXPECT_TRUE(std::regex_match(
      outcome.report,
      std::regex("\nPath not found in module QPL1     at address [0-9A-F]{4}:[0-9A-F]{4}\n")))
      << outcome.report;
}

// The address part of a report.
std::string AddressOf(const RunOutcome& outcome) {
  const std::string_view marker = " at address ";
  const size_t at = outcome.report.find(marker);
  // Nine characters are two groups of four hexadecimal digits and the colon between them. A report
  // without the marker gives an empty string, which the caller's check of the size catches.
  return at == std::string::npos ? "" : outcome.report.substr(at + marker.size(), 9);
}

// Keeps the call to Fail on a single source line, so that repeated runs share one site whatever
// the error is. The address comes from the caller's file and line, so a second copy of this call
// elsewhere would report another address.
RunOutcome FailFromOneSite(pc::DosError error) {
  HeadlessHost host;
  return host.Run([error](Console& console) { console.Fail(error); });
}

TEST(ErrorReport, TheSameSiteAlwaysGivesTheSameAddressAndOtherSitesDiffer) {
  const std::string address = AddressOf(FailFromOneSite(pc::DosError::kFileNotFound));
  ASSERT_EQ(address.size(), 9u);
  EXPECT_EQ(AddressOf(FailFromOneSite(pc::DosError::kFileNotFound)), address);
  EXPECT_EQ(AddressOf(FailFromOneSite(pc::DosError::kOutOfMemory)), address);

  // The address is that of the service's caller, not of the service.
  HeadlessHost first, second;
  const std::string firstSite = AddressOf(first.Run([](Console& c) { c.LocateCursor(0, 0); }));
  // This call must stay on a different line from the one above: on the same line both would have
  // the same address.
  const std::string secondSite = AddressOf(second.Run([](Console& c) { c.LocateCursor(0, 0); }));
  EXPECT_NE(firstSite, secondSite);
  EXPECT_NE(firstSite, address);
}

// The same code gives the same addresses whichever compiler built it (g++ here, clang for the
// page, where this test runs too): the address is the caller's file name and line, which both
// give alike, and nothing of the path it was built at.
TEST(ErrorReport, TheAddressIsTheCallersFileNameAndLineInEveryBuild) {
  // clang-format off
  HeadlessHost host; const unsigned line = __LINE__; const RunOutcome outcome = host.Run([](Console& c) { c.LocateCursor(0, 0); });
  // clang-format on
  EXPECT_EQ(AddressOf(outcome), console::FaultAddress({"console_test.cpp", line}));
  EXPECT_EQ(console::FaultAddress({"/home/someone/qpl1/shell/main_menu.cpp", 120}),
            console::FaultAddress({"main_menu.cpp", 120}));
  // Fixed by the hash of "main_menu.cpp:120", so a change of the scheme shows here.
  EXPECT_EQ(console::FaultAddress({"main_menu.cpp", 120}), "451D:FEE6");
}

TEST(ErrorReport, EachFailingServiceOutcomeHasItsMessage) {
  struct Case {
    pc::DosError error;
    std::string_view message;
  };
  for (const Case& c : {Case{pc::DosError::kFileNotFound, "File not found"},
                        Case{pc::DosError::kPathNotFound, "Path not found"},
                        Case{pc::DosError::kFileAlreadyExists, "File already exists"},
                        Case{pc::DosError::kRenameAcrossDisks, "Rename across disks"},
                        Case{pc::DosError::kOutOfMemory, "Out of memory"},
                        Case{pc::DosError::kIllegalFunctionCall, "Illegal function call"}}) {
    SCOPED_TRACE(c.message);
    HeadlessHost renaming, running;
    // Each host has another DOS operation fail, so the same error must reach the report both
    // through RenameFile and through RunCommand.
    renaming.dos().renameOutcome = c.error;
    running.dos().commandOutcome = c.error;
    EXPECT_TRUE(EndedWithReport(
        renaming.Run([](Console& console) { console.RenameFile("a", "b"); }), c.message));
    EXPECT_TRUE(
        EndedWithReport(running.Run([](Console& console) { console.RunCommand("a"); }), c.message));
  }
}

TEST(ErrorReport, OnTheTerminalItIsWrittenAtTheCursorAndWaitsForOneFreshKey) {
  HeadlessHost host(screen_fixture::ReportingOnScreen());
  // A key typed before the failure is not taken as the answer.
  host.pc().keyboard.Push(pc::BiosKey::Char('z'));
  host.EmptyPolls(2).Char('k');
  RunOutcome outcome = host.Run([](Console& console) {
    console.SetColor(14, 1);
    console.LocateCursor(5, 1);
    console.PrintText("abc", false);
    console.Fail(pc::DosError::kFileNotFound);
  });
  ASSERT_TRUE(EndedWithReport(outcome, "File not found"));
  // Two empty polls and then the "k". Had the "z" typed ahead been taken as the answer, the host
  // would not have been asked at all.
  EXPECT_EQ(host.idleCalls(), 3u);

  // Drops the new line at each end of the report. On the screen the leading one shows as the move
  // from row 5, where "abc" was printed, to row 6.
  const std::string line = outcome.report.substr(1, outcome.report.size() - 2);
  const std::string_view hitAnyKey = "Hit any key to return to system";
  EXPECT_EQ(RowSpan(host, 5, 1, 4), "abc ");
  EXPECT_EQ(RowSpan(host, 6, 1, 80), line + std::string(80 - line.size(), ' '));
  EXPECT_EQ(RowSpan(host, 7, 1, 80), std::string(80, ' '));
  EXPECT_EQ(RowSpan(host, 8, 1, 80),
            std::string(hitAnyKey) + std::string(80 - hitAnyKey.size(), ' '));
  // The report is written in the colours in effect at the failure, 14 on 1.
  EXPECT_EQ(host.Cell(6, 1).attribute, 0x1E);
  EXPECT_EQ(host.Cell(8, 1).attribute, 0x1E);
  EXPECT_EQ(host.pc().display.cursorRow(), 9);
  EXPECT_EQ(host.pc().display.cursorColumn(), 1);
}

// Types a key the moment the report's short pause begins, as a person answering the prompt at
// once would.
class TypingDuringThePause : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void Pause(std::chrono::milliseconds duration) override {
    // During the pause the cursor is still on the prompt's row, so that row's text tells whether
    // the prompt was already visible.
    promptShownAtPause = RowText(pc().display.cursorRow()).starts_with("Hit any key");
    // The duration is recorded and not slept, so the test does not really wait.
    pauses.push_back(duration);
    pc().keyboard.Push(pc::BiosKey::Char('y'));
  }
  bool promptShownAtPause = false;
  std::vector<std::chrono::milliseconds> pauses;
};

TEST(ErrorReport, AKeyTypedDuringItsShortPauseIsNotTheAnswer) {
  TypingDuringThePause host(screen_fixture::ReportingOnScreen());
  host.EmptyPoll().Char('k');
  RunOutcome outcome =
      host.Run([](Console& console) { console.Fail(pc::DosError::kFileNotFound); });
  ASSERT_TRUE(EndedWithReport(outcome, "File not found"));
  // This must be an ASSERT, since the next line reads the first entry.
  ASSERT_EQ(host.pauses.size(), 1u);
  EXPECT_GT(host.pauses[0], std::chrono::milliseconds{0});
  EXPECT_TRUE(host.promptShownAtPause);
  // The typed "y" was dropped: the wait went on through an empty poll to the "k".
  EXPECT_EQ(host.idleCalls(), 2u);
  EXPECT_TRUE(host.pc().keyboard.Empty());
}

TEST(ErrorReport, RedirectedItLeavesTheScreenAndTheKeysAlone) {
  HeadlessHost host;
  host.pc().keyboard.Push(pc::BiosKey::Char('z'));
  host.Char('k');
  std::vector<pc::TextCell> before;
  RunOutcome outcome = host.Run([&](Console& console) {
    // Taken inside the run, just before the failure, so the later comparison covers only what the
    // failure does.
    before = host.Snapshot();
    console.Fail(pc::DosError::kFileNotFound);
  });
  EXPECT_TRUE(EndedWithReport(outcome, "File not found"));
  EXPECT_EQ(host.Snapshot(), before);
  EXPECT_EQ(host.idleCalls(), 0u);
  // The "z" is still in the buffer, and the scripted "k" was never asked for.
  EXPECT_EQ(host.pc().keyboard.Size(), 1u);
}

}  // namespace
