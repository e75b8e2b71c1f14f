/*
 * Runs the quit dialog on a headless host with scripted keys and compares the screen, the
 * attribute in effect, the renames and the way the run ended. OpenDialog is the common path: keys
 * are queued on the host first, then the run paints a red screen and opens the dialog over it. A
 * declined dialog returns to its caller, a confirmed one renames a file and ends the program
 * quietly, and a script without further keys ends the run with the dialog still open. Most tests
 * only record the rename; those on real files do it in a temporary directory.
 */
#include "shell/confirm_quit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/posix/linux_dos_services.h"
#include "tests/screen_fixture.h"

namespace {

using console::Console;
using host::HeadlessHost;
using host::RecordingDos;
using host::RunOutcome;
using pc::BiosKey;
using screen_fixture::BlankScreen;
using screen_fixture::ColorName;
using screen_fixture::ColorSpan;
using screen_fixture::EndedQuietly;
using screen_fixture::EndedWithReport;
using screen_fixture::InDirectory;
using screen_fixture::ReportingOnScreen;
using screen_fixture::RowSpan;
using screen_fixture::TempDirectory;
using screen_fixture::WithRealDos;

// Rows 6-19 once the box is drawn over a red screen, before the first pass highlights a choice.
constexpr std::string_view kBoxText[] = {
    "                                                                                ",
    "     █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▌ Quit ▐▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█       ",
    "     █                                                                  █       ",
    "     █                                                                  █       ",
    "     █                                                                  █       ",
    "     █                   Are you sure you want to quit?                 █       ",
    "     █                                                                  █       ",
    "     █                           <Y>      <N>                           █       ",
    "     █                                                                  █       ",
    "     █                                                                  █       ",
    "     █                                                                  █       ",
    "     █                                                                  █       ",
    "     █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█       ",
    "                                                                                ",
};

// One letter for each cell of kBoxText, row for row, looked up in kDialogColors. The box covers
// columns 6 to 73, so 5 red cells stay on its left and 7 on its right.
constexpr std::string_view kBoxColors[] = {
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
};

// The high nibble of an attribute is the background and the low one the foreground: 0x67 is 7 on
// 6.
constexpr ColorName kDialogColors[] = {
    {'r', 0x40},  // black on red: the screen around the box
    {'g', 0x67},  // light grey on brown: the box, the question and the choices
    {'w', 0x6F},  // bright white on brown: the highlighted choice
};

// These cover columns 34 to 45 of row 13: three cells of <Y>, six blanks, three cells of <N>. The
// highlight of Yes takes in the blanks as well, nine cells in all, while that of No covers just
// its own three.
constexpr std::string_view kYesHighlighted = "wwwwwwwwwggg";
constexpr std::string_view kNoHighlighted = "gggggggggwww";
constexpr std::string_view kNothingHighlighted = "gggggggggggg";
// Takes 12 columns but 16 bytes, since each ≡ is three bytes in UTF-8. Widths are therefore
// written as 12 below and not taken from size().
constexpr std::string_view kFarewellBanner = "-=≡<QPL1>≡=-";

// The arrows are extended keys, told apart by a scan code, whereas Enter, Esc and typed letters
// arrive as characters.
constexpr BiosKey kRight = BiosKey::Extended(pc::scan::kRight);
constexpr BiosKey kLeft = BiosKey::Extended(pc::scan::kLeft);
constexpr BiosKey kUp = BiosKey::Extended(pc::scan::kUp);
constexpr BiosKey kDown = BiosKey::Extended(pc::scan::kDown);
constexpr BiosKey kEnter = BiosKey::Char(pc::key::kEnter);
constexpr BiosKey kEsc = BiosKey::Char(pc::key::kEsc);
constexpr BiosKey Typed(char character) {
  return BiosKey::Char(static_cast<uint8_t>(character));
}

// The one trace a confirmed quit leaves in the recorded DOS calls; a declined one must leave none.
const RecordingDos::Rename kPutReaderAway{"browse.com", "reader.vol"};

// Opens the dialog on a red screen, as the menu leaves the screen around it.
RunOutcome OpenDialog(HeadlessHost& host) {
  // The colour is set before the clearing because the cleared cells take the attribute in effect,
  // here 0x40. If the dialog declines, this function simply ends, which the outcome reports as
  // kReturned.
  return host.Run([](Console& console) {
    console.SetColor(0, 4);
    console.ClearScreen();
    shell::ConfirmQuit(console);
  });
}

// Only queues the keys; the dialog reads them once OpenDialog runs, so this has to come first.
void TypeAll(HeadlessHost& host, const std::vector<BiosKey>& keys) {
  for (BiosKey key : keys) host.Key(key);
}

std::string ChoiceColors(const HeadlessHost& host) {
  return ColorSpan(host, 13, 34, 45, kDialogColors);
}

// With no key and no empty poll scripted, the run stops before the first highlight, which is why
// both choices still have the box's colours. The cursor waits at the start of row 14, below the
// choice line.
TEST(ConfirmQuitBox, IsDrawnOverTheScreenWithTheQuestionAndBothChoices) {
  HeadlessHost host;
  EXPECT_EQ(OpenDialog(host).kind, RunOutcome::Kind::kScriptUsedUp);
  screen_fixture::ExpectRows(host, 6, kBoxText, kBoxColors, kDialogColors);
  EXPECT_EQ(host.pc().display.cursorRow(), 14);
  EXPECT_EQ(host.pc().display.cursorColumn(), 1);
}

struct HighlightCase {
  const char* what;
  std::vector<BiosKey> keys;
  std::string_view choiceColors;
  // The attribute left in effect by the last drawing. It matters beyond the dialog, since a
  // decline clears the screen with it.
  uint8_t attributeAfter;
};

// M and K act as arrows because their character codes, 4Dh and 4Bh, equal the scan codes of Right
// and Left. Moves stop at the ends and don't wrap: a second Right stays on No.
const HighlightCase kHighlightCases[] = {
    {"a pass without a key highlights Yes, the default", {}, kYesHighlighted, 0x67},
    {"Right highlights No and leaves 7 on 4", {kRight}, kNoHighlighted, 0x47},
    {"Right with No chosen keeps No", {kRight, kRight}, kNoHighlighted, 0x47},
    {"Left with Yes chosen keeps Yes", {kLeft}, kYesHighlighted, 0x67},
    {"Right then Left highlights Yes again", {kRight, kLeft}, kYesHighlighted, 0x67},
    {"a typed M acts as Right", {Typed('M')}, kNoHighlighted, 0x47},
    {"a typed K acts as Left", {kRight, Typed('K')}, kYesHighlighted, 0x67},
    {"y does not choose Yes", {kRight, Typed('y')}, kNoHighlighted, 0x47},
    {"Y does not choose Yes", {kRight, Typed('Y')}, kNoHighlighted, 0x47},
    {"n does not choose No", {Typed('n')}, kYesHighlighted, 0x67},
    {"N does not choose No", {Typed('N')}, kYesHighlighted, 0x67},
    {"Up does nothing", {kRight, kUp}, kNoHighlighted, 0x47},
    {"Down does nothing", {kDown}, kYesHighlighted, 0x67},
};

TEST(ConfirmQuitKeys, RightAndLeftMoveTheHighlightAndOnlyTheChoiceLineIsRedrawn) {
  for (const HighlightCase& c : kHighlightCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    std::vector<pc::TextCell> box;
    // Taken ahead of the first key, so it holds the box without a highlight, the state that the
    // final screen is compared with.
    host.Then([&] { box = host.Snapshot(); });
    TypeAll(host, c.keys);
    // Passes without a key let the dialog draw the highlight that follows the last key; after them
    // the script is used up and the run ends.
    host.EmptyPolls(3);
    EXPECT_EQ(OpenDialog(host).kind, RunOutcome::Kind::kScriptUsedUp);
    EXPECT_EQ(ChoiceColors(host), c.choiceColors);
    EXPECT_EQ(RowSpan(host, 13, 34, 45), "<Y>      <N>");
    // Row 13 differs in each case, even without a key, because the snapshot precedes the first
    // highlight. Another row in the list would mean that the box was redrawn too widely.
    EXPECT_EQ(screen_fixture::ChangedRows(box, host.Snapshot()), std::vector<int>{13});
    EXPECT_EQ(host.console().CurrentAttribute(), c.attributeAfter);
    EXPECT_TRUE(host.dos().renames().empty());
  }
}

struct OutcomeCase {
  const char* what;
  std::vector<BiosKey> keys;
  bool confirmed;
};

// The two long rows put the ignored keys between the choice and Enter, once for each choice, so a
// key that secretly moved the choice would flip the outcome.
const OutcomeCase kOutcomeCases[] = {
    {"Enter as the first key confirms", {kEnter}, true},
    {"Right then Enter declines", {kRight, kEnter}, false},
    {"Right, Left, Enter confirms", {kRight, kLeft, kEnter}, true},
    {"Esc declines with Yes chosen", {kEsc}, false},
    {"Esc declines with No chosen", {kRight, kEsc}, false},
    {"M then Enter declines", {Typed('M'), kEnter}, false},
    {"M, K, Enter confirms", {Typed('M'), Typed('K'), kEnter}, true},
    {"y, Y, n, N, Up and Down leave Yes chosen",
     {Typed('y'), Typed('Y'), Typed('n'), Typed('N'), kUp, kDown, kEnter},
     true},
    {"y, Y, n, N, Up and Down leave No chosen",
     {kRight, Typed('y'), Typed('Y'), Typed('n'), Typed('N'), kUp, kDown, kEnter},
     false},
};

TEST(ConfirmQuitKeys, EnterActsOnTheChoiceAndEscAlwaysDeclines) {
  for (const OutcomeCase& c : kOutcomeCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    TypeAll(host, c.keys);
    RunOutcome outcome = OpenDialog(host);
    // Confirming doesn't come back to the caller, so its outcome is a quiet end and not kReturned.
    if (c.confirmed) {
      EXPECT_TRUE(EndedQuietly(outcome));
      EXPECT_EQ(host.dos().renames(), std::vector<RecordingDos::Rename>{kPutReaderAway});
    } else {
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned);
      EXPECT_TRUE(host.dos().renames().empty());
    }
  }
}

// The clearing uses whatever attribute the last drawing left, so the route to the decline shows in
// the blank screen. Right leaves 0x47, and going Left again brings back 0x67; an Esc before any
// highlight finds the box's own 0x67.
TEST(ConfirmQuitDecline, LeavesABlankScreenInTheColoursThenInEffect) {
  struct Case {
    const char* what;
    std::vector<BiosKey> keys;
    uint8_t attribute;
  };
  for (const Case& c :
       {Case{"Esc in the first pass: 7 on 6", {kEsc}, 0x67},
        Case{"Esc after the highlight of No: 7 on 4", {kRight, kEsc}, 0x47},
        Case{"Enter on No: 7 on 4", {kRight, kEnter}, 0x47},
        Case{"Esc after the highlight of Yes: 7 on 6", {kRight, kLeft, kEsc}, 0x67}}) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    TypeAll(host, c.keys);
    EXPECT_EQ(OpenDialog(host).kind, RunOutcome::Kind::kReturned);
    EXPECT_TRUE(BlankScreen(host, c.attribute));
    EXPECT_EQ(host.pc().display.cursorRow(), 1);
    EXPECT_EQ(host.pc().display.cursorColumn(), 1);
  }
}

TEST(ConfirmQuitConfirm, LeavesABlackScreenButForTheBlinkingYellowBannerOnRow1) {
  HeadlessHost host;
  host.Key(kEnter);
  EXPECT_TRUE(EndedQuietly(OpenDialog(host)));
  // In 0x8E the top bit is blink, the background is 0 and the foreground is 14, yellow.
  constexpr ColorName kFarewellColors[] = {{'k', 0x07}, {'B', 0x8E}};
  // The 12 columns of the banner and 68 blanks make up the 80 of the row.
  EXPECT_EQ(RowSpan(host, 1, 1, 80), std::string(kFarewellBanner) + std::string(68, ' '));
  EXPECT_EQ(ColorSpan(host, 1, 1, 80, kFarewellColors),
            std::string(12, 'B') + std::string(68, 'k'));
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(RowSpan(host, row, 1, 80), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(ColorSpan(host, row, 1, 80, kFarewellColors), std::string(80, 'k')) << "row " << row;
  }
  // Whatever runs next writes from row 2 on, in light grey on black.
  EXPECT_EQ(host.pc().display.cursorRow(), 2);
  EXPECT_EQ(host.pc().display.cursorColumn(), 1);
  EXPECT_EQ(host.console().CurrentAttribute(), 0x07);
}

TEST(ConfirmQuitConfirm, AKeyAlreadyWaitingIsHandledBeforeAnyHighlightIsDrawn) {
  HeadlessHost host;
  // Pushed straight into the keyboard instead of the script, so the key is there before the dialog
  // first looks. No idle call and an unhighlighted choice line then show that it was acted on at
  // once.
  host.pc().keyboard.Push(kEnter);
  // The failing rename stops the dialog where it stood when the key was acted on.
  host.dos().renameOutcome = pc::DosError::kFileNotFound;
  EXPECT_TRUE(EndedWithReport(OpenDialog(host), "File not found"));
  EXPECT_EQ(host.idleCalls(), 0u);
  EXPECT_EQ(ChoiceColors(host), kNothingHighlighted);
}

// --- Real files ------------------------------------------------------------------------------

TEST(ConfirmQuitFiles, ConfirmingRenamesBrowseComToReaderVolWithItsContent) {
  // Declared before the services and the host, so it is destroyed after them and the directory
  // outlasts their use of it.
  TempDirectory directory;
  directory.Write("browse.com", "reader settings");
  host::LinuxDosServices dos(InDirectory(directory.path().string()));
  HeadlessHost host(WithRealDos(dos));
  host.Key(kEnter);
  EXPECT_TRUE(EndedQuietly(OpenDialog(host)));
  EXPECT_EQ(directory.Read("reader.vol"), "reader settings");
  // Read gives nullopt for a file that isn't there, which tells a rename from a copy.
  EXPECT_EQ(directory.Read("browse.com"), std::nullopt);
  EXPECT_EQ(RowSpan(host, 1, 1, 12), kFarewellBanner);
}

struct FailedRenameCase {
  const char* what;
  std::vector<std::pair<std::string_view, std::string_view>> files;
  std::string_view message;
};

const FailedRenameCase kFailedRenameCases[] = {
    {"no browse.com", {}, "File not found"},
    {"a reader.vol already there",
     {{"browse.com", "reader settings"}, {"reader.vol", "older settings"}},
     "File already exists"},
};

// The rename comes before the farewell screen, so a failure must leave the box as it was. In the
// second case both files must keep their content: an existing reader.vol is not overwritten.
TEST(ConfirmQuitFiles, AFailedRenameEndsWithItsReportLosesNoFileAndShowsNoBanner) {
  for (const FailedRenameCase& c : kFailedRenameCases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    for (auto [name, content] : c.files) directory.Write(name, content);
    host::LinuxDosServices dos(InDirectory(directory.path().string()));
    HeadlessHost host(WithRealDos(dos));
    host.Key(kEnter);
    EXPECT_TRUE(EndedWithReport(OpenDialog(host), c.message));
    for (auto [name, content] : c.files) EXPECT_EQ(directory.Read(name), content) << name;
    // With no file to start from, the failed rename must not create its target either.
    if (c.files.empty()) {
      EXPECT_EQ(directory.Read("reader.vol"), std::nullopt);
    }
    // The box stays; the farewell screen is never drawn.
    EXPECT_EQ(RowSpan(host, 1, 1, 80), std::string(80, ' '));
    // Still the red of the opening screen; the farewell would have made it 0x8E.
    EXPECT_EQ(host.Cell(1, 1).attribute, 0x40);
    screen_fixture::ExpectRows(host, 6, kBoxText, kBoxColors, kDialogColors);
  }
}

TEST(ConfirmQuitFiles, OnTheTerminalTheReportIsWrittenOverTheBoxFromRow15) {
  TempDirectory directory;
  host::LinuxDosServices dos(InDirectory(directory.path().string()));
  HeadlessHost host(ReportingOnScreen(WithRealDos(dos)));
  // The directory is empty, so Enter leads to a failed rename; the space then answers the prompt
  // to hit any key.
  host.Key(kEnter).Key(Typed(' '));
  RunOutcome outcome = OpenDialog(host);
  ASSERT_TRUE(EndedWithReport(outcome, "File not found"));
  // Drops one character at each end of the report, leaving the line as it appears on the screen.
  // The cursor stood on row 14 after the box, and the text starts one row lower.
  const std::string line = outcome.report.substr(1, outcome.report.size() - 2);
  EXPECT_EQ(RowSpan(host, 15, 1, static_cast<int>(line.size())), line);
  EXPECT_EQ(RowSpan(host, 17, 1, 31), "Hit any key to return to system");
  // In the dialog's colours, and the box's rows above stay whole.
  EXPECT_EQ(host.Cell(15, 1).attribute, 0x67);
  // kBoxText starts at row 6, so row 13 is its entry 7, the choice line.
  EXPECT_EQ(RowSpan(host, 13, 1, 80), kBoxText[13 - 6]);
}

}  // namespace
