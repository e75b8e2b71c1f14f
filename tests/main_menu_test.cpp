/*
 * Runs the main menu on a headless host and checks its screen, its cursor bar and what its keys
 * start. A test queues keys and callbacks first, then RunMenu plays that script until it is used
 * up or the program stops with a report. Callbacks placed between keys see the program as it waits
 * for the next one, and the onCommand hook sees the screen at the moment a command starts. Many
 * checks compare against FirstRedraw, the untouched menu, so a change to the menu's look shows up
 * in several tests.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "tests/screen_fixture.h"

namespace {

using console::Console;
using host::HeadlessHost;
using host::HeadlessSettings;
using host::RunOutcome;
using pc::BiosKey;
using screen_fixture::BlankScreen;
using screen_fixture::ChangedRows;
using screen_fixture::ColorName;
using screen_fixture::RowSpan;

// The menu as the first full redraw leaves it: the frame and title in cyan on blue, the shadow
// strips black on red like the screen around, the bar on article 1.
constexpr std::string_view kFirstRedrawText[] = {
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    " █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▌ QUILLMOOR PLAYLETTER - Issue 1 ▐▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█   ",
    " █                                                                          █▒▒ ",
    " █                      Quillmoor Playletter Main Menu                      █▒▒ ",
    " █                                                                          █▒▒ ",
    " █               Featured Game - Ironveil: Last Ember                       █▒▒ ",
    " █               Sneak Previews - Nova Sovereign; Deepspace Ram             █▒▒ ",
    " █               Editorial - Electronic Magazines                           █▒▒ ",
    " █               This Week's Flashback - Project: Snowcap                   █▒▒ ",
    " █               Special - The Games of 1995                                █▒▒ ",
    " █                                                                          █▒▒ ",
    " █                                   Help!!                                 █▒▒ ",
    " █                           Run a DOS shell session                        █▒▒ ",
    " █                                Screen saver                              █▒▒ ",
    " █                          Exit Quillmoor Playletter                       █▒▒ ",
    " █                                                                          █▒▒ ",
    " █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█▒▒ ",
    "   ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒ ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
};

// One letter for each cell of the text above, explained by kMenuColors. Entry 0 is screen row 1,
// and the bar's run of b in entry 8 therefore lies on row 9, columns 18 to 63.
constexpr std::string_view kFirstRedrawColors[] = {
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffrrr",
    "rfffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwfffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffrrr",
    "rffffffffffffffffbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbffffffffffffffrrr",
    "rffffffffffffffffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaffffffffffffffrrr",
    "rffffffffffffffffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaffffffffffffffrrr",
    "rffffffffffffffffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaffffffffffffffrrr",
    "rffffffffffffffffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaffffffffffffffrrr",
    "rffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffffffffffffywwwwwffffffffffffffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffffywwwwwwwwwwwwwwwwwwwwwwfffffffffffffffffffffffffrrr",
    "rfffffffffffffffffffffffffffffffffywwwwwwwwwwwfffffffffffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffwwywwwwwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffrrr",
    "rffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
};

// An attribute holds the background in its high hex digit and the foreground in the low one: 0x1E
// is 14 on 1.
constexpr ColorName kMenuColors[] = {
    {'r', 0x40},  // black on red: the screen around the window, and the shadow
    {'f', 0x13},  // cyan on blue: frame, interior and title
    {'w', 0x1F},  // bright white on blue: heading and command entries
    {'b', 0x07},  // light grey on black: the bar
    {'a', 0x17},  // light grey on blue: the other articles
    {'y', 0x1E},  // yellow on blue: hotkey letters
};

// The bar and the screen handed to a command have the same value, 0x07, but stand for separate
// rules, so each has its own name.
constexpr uint8_t kBarAttribute = 0x07;
constexpr uint8_t kInteriorAttribute = 0x13;
constexpr uint8_t kArticleAttribute = 0x17;
constexpr uint8_t kHandOverAttribute = 0x07;
constexpr std::string_view kQuitQuestion = "Are you sure you want to quit?";

// The arrows arrive as scan codes, Enter and Esc as characters. The menu treats an extended key
// like the character with the same number, which is why several cases below pair a letter with an
// unrelated key.
constexpr BiosKey kUp = BiosKey::Extended(pc::scan::kUp);
constexpr BiosKey kDown = BiosKey::Extended(pc::scan::kDown);
constexpr BiosKey kEnter = BiosKey::Char(pc::key::kEnter);
constexpr BiosKey kEsc = BiosKey::Char(pc::key::kEsc);
constexpr BiosKey Typed(char character) {
  return BiosKey::Char(static_cast<uint8_t>(character));
}

// A scripted chance that always picks the circles saver.
HeadlessSettings MenuSettings() {
  HeadlessSettings settings;
  settings.randomValues = std::vector<float>{0.0f};
  return settings;
}

// Keys and callbacks must be queued before this call, as it plays the whole script. The host keeps
// its screen and its list of commands afterwards, so they can still be read.
RunOutcome RunMenu(HeadlessHost& host) {
  return host.Run([](Console& console) { shell::RunMainMenu(console); });
}

// With no key queued the run ends at the menu's first wait, which leaves the freshly drawn menu as
// the reference picture.
std::vector<pc::TextCell> FirstRedraw() {
  HeadlessHost host(MenuSettings());
  RunMenu(host);
  return host.Snapshot();
}

void TypeAll(HeadlessHost& host, const std::vector<BiosKey>& keys) {
  for (BiosKey key : keys) host.Key(key);
}

// The article rows (9-13) whose entry starts in the bar colours.
std::vector<int> BarRows(const HeadlessHost& host) {
  // A list rather than a single row, so that a missing bar or a second one left behind fails the
  // comparison too. Column 18 is where an article's entry begins.
  std::vector<int> rows;
  for (int row = 9; row <= 13; ++row) {
    if (host.Cell(row, 18).attribute == kBarAttribute) rows.push_back(row);
  }
  return rows;
}

TEST(MainMenuRedraw, TheFirstRedrawShowsTheWholeMenuCellForCell) {
  HeadlessHost host(MenuSettings());
  EXPECT_EQ(RunMenu(host).kind, RunOutcome::Kind::kScriptUsedUp);
  // The 1 is the screen row of the first table entry.
  screen_fixture::ExpectRows(host, 1, kFirstRedrawText, kFirstRedrawColors, kMenuColors);
  // The redraw never goes past row 19, and leaves the hotkey colours in effect.
  EXPECT_EQ(host.pc().display.cursorRow(), 19);
  EXPECT_EQ(host.pc().display.cursorColumn(), 1);
  EXPECT_EQ(host.console().CurrentAttribute(), 0x1E);
}

// The hook records the state when renread starts, because the menu has covered that screen by the
// end of the run. The seed is 12 * 3600 + 34 * 60 + 56 = 45296 seconds plus .78, the hundredths
// being cut and not rounded. Single precision makes that 45296.78125, hence the float in the
// expected value.
TEST(MainMenuStartUp, SeedsWithTheTimeOfDayThenRunsRenreadBeforeDrawingAnything) {
  HeadlessHost host(MenuSettings());
  std::vector<pc::TextCell> screenAtRenread;
  size_t seedsAtRenread = 0;
  host.dos().onCommand = [&](std::string_view) {
    screenAtRenread = host.Snapshot();
    seedsAtRenread = host.scriptedRandom()->seeds.size();
  };
  RunMenu(host);
  EXPECT_EQ(host.dos().commands(), std::vector<std::string>{"renread"});
  EXPECT_EQ(seedsAtRenread, 1u);
  // 12:34:56.789 to the hundredth, in single precision.
  EXPECT_EQ(host.scriptedRandom()->seeds, std::vector<double>{static_cast<double>(45296.78f)});
  // A host that has run nothing supplies the expected screen, so a single cell drawn before
  // renread would fail here.
  EXPECT_EQ(screenAtRenread, HeadlessHost().Snapshot());
  // Seeding must not draw a number: showing the menu leaves the random sequence at its start.
  EXPECT_EQ(host.scriptedRandom()->drawn(), 0u);
}

// --- Moving the bar ----------------------------------------------------------------------------

struct BarMoveCase {
  const char* what;
  // Keys that put the bar in its starting place; what they redraw is not measured.
  std::vector<BiosKey> before;
  BiosKey key;
  // Screen rows that differ between the pictures before and after the key, in ascending order;
  // empty when nothing may be drawn.
  std::vector<int> changedRows;
  int barRow;
};

// Article n stands on row 8 + n, so a move from article 4 to 5 changes rows 12 and 13. The bar
// stops at both ends and doesn't wrap. Typed H and P move it because their character codes, 72 and
// 80, equal the scan codes of Up and Down.
const BarMoveCase kBarMoveCases[] = {
    {"Down from article 1 rewrites articles 1 and 2", {}, kDown, {9, 10}, 10},
    {"Up from article 2 rewrites articles 1 and 2", {kDown}, kUp, {9, 10}, 9},
    {"Down from article 4 reaches article 5", {kDown, kDown, kDown}, kDown, {12, 13}, 13},
    {"Up from article 5 rewrites articles 4 and 5",
     {kDown, kDown, kDown, kDown},
     kUp,
     {12, 13},
     12},
    {"Up on article 1 draws nothing", {}, kUp, {}, 9},
    {"Down on article 5 draws nothing", {kDown, kDown, kDown, kDown}, kDown, {}, 13},
    {"a typed H acts as Up", {kDown, kDown}, Typed('H'), {10, 11}, 10},
    {"a typed P acts as Down", {}, Typed('P'), {9, 10}, 10},
};

TEST(MainMenuBar, UpAndDownRewriteExactlyTwoEntriesOrNothingAtTheLimits) {
  for (const BarMoveCase& c : kBarMoveCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host(MenuSettings());
    std::vector<pc::TextCell> before, after;
    uint8_t attributeBefore = 0, attributeAfter = 0;
    TypeAll(host, c.before);
    // The first picture has to be taken after the preparing keys and before the measured one, or
    // their redraws would count as well. The callbacks run later, inside RunMenu, and write to
    // these locals by reference.
    host.Then([&] {
          before = host.Snapshot();
          attributeBefore = host.console().CurrentAttribute();
        })
        .Key(c.key)
        .Then([&] {
          after = host.Snapshot();
          attributeAfter = host.console().CurrentAttribute();
        });
    RunMenu(host);

    EXPECT_EQ(ChangedRows(before, after), c.changedRows);
    EXPECT_EQ(BarRows(host), std::vector<int>{c.barRow});
    // The bar covers columns 18-63, the blanks at the end of the entry included.
    for (int column = 18; column <= 63; ++column) {
      EXPECT_EQ(host.Cell(c.barRow, column).attribute, kBarAttribute) << "column " << column;
    }
    // The columns on either side keep the window's own colour, which pins the bar to 46 columns.
    EXPECT_EQ(host.Cell(c.barRow, 17).attribute, kInteriorAttribute);
    EXPECT_EQ(host.Cell(c.barRow, 64).attribute, kInteriorAttribute);
    // A move only recolours: every entry keeps its text.
    for (int row = 9; row <= 13; ++row) {
      EXPECT_EQ(RowSpan(host, row, 1, 80), kFirstRedrawText[row - 1]) << "row " << row;
    }
    // A move leaves 0x17 in effect, and a key at the limit changes nothing: Up on article 1 keeps
    // the redraw's 0x1E, while Down on article 5 keeps the 0x17 of the earlier moves. The screen
    // saver's clearing depends on this colour.
    EXPECT_EQ(attributeAfter, c.changedRows.empty() ? attributeBefore : kArticleAttribute);
  }
}

// --- What each key does ------------------------------------------------------------------------

enum class Effect { kNothing, kCommand, kScreenSaver, kQuitDialog, kSomethingElse };

// The command line counts for kCommand alone. It can be empty there too, since the DOS shell is
// started with an empty line, so the effect has to be compared as well.
struct Observed {
  Effect effect;
  std::string commandLine;
};

// What the program is doing at the first poll after a key: it ran a command (and is back in the
// menu), it is inside the screen saver or the quit dialog, or the menu shows as it did.
Observed Observe(HeadlessHost& host, const std::vector<pc::TextCell>& menu) {
  const std::vector<std::string>& commands = host.dos().commands();
  // The start-up renread is the first entry, so a second one comes from the key. This test has to
  // precede the comparison with the menu: after a command the menu is back unchanged and would
  // pass for kNothing.
  if (commands.size() > 1) return {Effect::kCommand, commands.back()};
  if (host.pc().display.graphics()) return {Effect::kScreenSaver, ""};
  // Columns 26 to 55 are 30 cells, the exact length of the question.
  if (RowSpan(host, 11, 26, 55) == kQuitQuestion) return {Effect::kQuitDialog, ""};
  if (host.Snapshot() == menu) return {Effect::kNothing, ""};
  return {Effect::kSomethingElse, ""};
}

struct KeyCase {
  const char* name;
  BiosKey key;
  Effect effect;
  // Left empty for effects that run no command and for the DOS shell.
  std::string_view commandLine = "";
};

// Each case starts on article 1, where Up draws nothing; that is why a typed H counts as kNothing.
// Lower-case h has another code, 104, and opens the help, as does Alt+F1 with the same number.
std::vector<KeyCase> KeyCases() {
  std::vector<KeyCase> cases = {
      {"Enter", kEnter, Effect::kCommand, "browse art1.dat"},
      {"h", Typed('h'), Effect::kCommand, "browse manual.doc"},
      {"Alt+F1 (104, h)", BiosKey::Extended(pc::scan::kAltF1), Effect::kCommand,
       "browse manual.doc"},
      {"r", Typed('r'), Effect::kCommand, ""},
      {"R", Typed('R'), Effect::kCommand, ""},
      {"Insert (82, R)", BiosKey::Extended(pc::scan::kInsert), Effect::kCommand, ""},
      {"s", Typed('s'), Effect::kScreenSaver},
      {"S", Typed('S'), Effect::kScreenSaver},
      {"Delete (83, S)", BiosKey::Extended(pc::scan::kDelete), Effect::kScreenSaver},
      {"Ctrl+Left (115, s)", BiosKey::Extended(pc::scan::kCtrlLeft), Effect::kScreenSaver},
      {"x", Typed('x'), Effect::kQuitDialog},
      {"X", Typed('X'), Effect::kQuitDialog},
      {"Esc", kEsc, Effect::kQuitDialog},
      {"Alt+1 (120, x)", BiosKey::Extended(pc::scan::kAlt1), Effect::kQuitDialog},
      {"a typed H, which is Up, never the help", Typed('H'), Effect::kNothing},
      {"Left (75)", BiosKey::Extended(pc::scan::kLeft), Effect::kNothing},
      {"Right (77)", BiosKey::Extended(pc::scan::kRight), Effect::kNothing},
      {"Home (71)", BiosKey::Extended(pc::scan::kHome), Effect::kNothing},
      {"End (79)", BiosKey::Extended(pc::scan::kEnd), Effect::kNothing},
      {"Page Up (73)", BiosKey::Extended(pc::scan::kPageUp), Effect::kNothing},
      {"Page Down (81)", BiosKey::Extended(pc::scan::kPageDown), Effect::kNothing},
      {"y", Typed('y'), Effect::kNothing},
      {"Ctrl+C (3)", BiosKey::Char(3), Effect::kNothing},
  };
  // The ten scan codes follow one another, from 59 for F1 to 59 + 9 = 68 for F10. They share a
  // name, so the trace adds the scan code to tell them apart.
  for (uint8_t function = 0; function < 10; ++function) {
    cases.push_back({"a function key F1-F10 (59-68)", BiosKey::Extended(pc::scan::kF1 + function),
                     Effect::kNothing});
  }
  return cases;
}

TEST(MainMenuKeys, EachKeyStartsItsCommandOrNothing) {
  const std::vector<pc::TextCell> menu = FirstRedraw();
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE(std::string(c.name) + ", scan code " + std::to_string(c.key.scanCode));
    // A new host for each key, so that commands and bar moves of one case can't reach the next.
    HeadlessHost host(MenuSettings());
    // Starts as an effect no case expects, so a callback that never runs fails the test.
    Observed observed{Effect::kSomethingElse, ""};
    host.Key(c.key).Then([&] { observed = Observe(host, menu); });
    RunMenu(host);
    EXPECT_EQ(observed.effect, c.effect);
    EXPECT_EQ(observed.commandLine, c.commandLine);
  }
}

// --- The screen handed over ------------------------------------------------------------------

struct HandOverCase {
  // The last key starts the command; those before it choose the article.
  std::vector<BiosKey> keys;
  std::string_view commandLine;
  bool clearedBlack;  // else the menu stays on the screen
};

// Each Down moves one article on, so four of them and Enter open art5.dat.
const HandOverCase kHandOverCases[] = {
    {{kEnter}, "browse art1.dat", true},
    {{kDown, kEnter}, "browse art2.dat", true},
    {{kDown, kDown, kEnter}, "browse art3.dat", true},
    {{kDown, kDown, kDown, kEnter}, "browse art4.dat", true},
    {{kDown, kDown, kDown, kDown, kEnter}, "browse art5.dat", true},
    {{Typed('r')}, "", true},
    {{Typed('h')}, "browse manual.doc", false},
};

// The screen is judged inside the hook, because the menu is drawn again once the command returns.
// The hand-over colour must be 0x07 in both kinds of case, even where the help leaves the menu
// standing.
TEST(MainMenuCommands, ArticlesAndTheShellStartOnABlackScreenTheHelpOverTheMenu) {
  const std::vector<pc::TextCell> menu = FirstRedraw();
  for (const HandOverCase& c : kHandOverCases) {
    SCOPED_TRACE("\"" + std::string(c.commandLine) + "\"");
    HeadlessHost host(MenuSettings());
    std::vector<pc::TextCell> screenAtCommand;
    uint8_t attributeAtCommand = 0;
    bool blackAtCommand = false;
    host.dos().onCommand = [&](std::string_view line) {
      // renread starts before the menu is drawn, so its screen says nothing about a hand-over.
      if (line == "renread") return;
      screenAtCommand = host.Snapshot();
      attributeAtCommand = host.console().CurrentAttribute();
      // A cleared screen also means the cursor is back at row 1, column 1.
      blackAtCommand = BlankScreen(host, kHandOverAttribute) &&
                       host.pc().display.cursorRow() == 1 && host.pc().display.cursorColumn() == 1;
    };
    TypeAll(host, c.keys);
    RunMenu(host);
    EXPECT_EQ(host.dos().commands(),
              (std::vector<std::string>{"renread", std::string(c.commandLine)}));
    EXPECT_EQ(attributeAtCommand, kHandOverAttribute);
    if (c.clearedBlack) {
      EXPECT_TRUE(blackAtCommand);
    } else {
      EXPECT_EQ(screenAtCommand, menu);
    }
  }
}

// The saver clears with whatever colour pair is in effect, and that depends on what was drawn
// last: 0x1E from the hotkeys after a redraw, 0x17 from an article after a bar move. The
// background is blue either way.
TEST(MainMenuCommands, TheScreenSaverStartsOnAScreenClearedInTheBlueOfThePairInEffect) {
  struct Case {
    const char* what;
    std::vector<BiosKey> before;
    uint8_t attribute;
  };
  for (const Case& c : {Case{"right after the redraw: 14 on 1", {}, 0x1E},
                        Case{"after a bar move: 7 on 1", {kDown}, 0x17}}) {
    SCOPED_TRACE(c.what);
    // A display that shows no graphics mode stops the saver at its first step, so the screen
    // shows what it was given.
    HeadlessSettings settings = MenuSettings();
    settings.displayClass = pc::DisplayClass::kColorText;
    HeadlessHost host(settings);
    TypeAll(host, c.before);
    host.Key(Typed('s'));
    // The report proves that the run stopped at the mode change, which leaves the cleared screen
    // to be checked after the run.
    EXPECT_TRUE(screen_fixture::EndedWithReport(RunMenu(host), "Illegal function call"));
    EXPECT_TRUE(BlankScreen(host, c.attribute));
  }
}

// One long script goes through the commands in a single run, so state left by one would show in
// the next. The bar is moved off article 1 before each of them. If it stayed there, the following
// Enter would log art2.dat or art3.dat instead of art1.dat.
TEST(MainMenuCommands, AfterEveryCommandTheMenuIsRedrawnWithTheBarOnArticle1) {
  const std::vector<pc::TextCell> menu = FirstRedraw();
  HeadlessHost host(MenuSettings());
  auto expectMenu = [&](const char* after) {
    // The returned callback runs long after expectMenu has ended, so it holds its own copy of the
    // label pointer; host and menu outlive the run and are held by reference.
    return [&host, &menu, after] {
      SCOPED_TRACE(after);
      EXPECT_EQ(host.Snapshot(), menu);
      // Text mode has to be back, which matters after the screen saver's graphics.
      EXPECT_EQ(host.pc().display.mode(), 0);
    };
  };
  // Each command is left with article 2 or 3 selected; the Enter after it opens article 1.
  host.Keys({kDown, kDown, kEnter})
      .Then(expectMenu("article 3"))
      .Keys({kEnter, kDown, Typed('h')})
      .Then(expectMenu("the help text"))
      .Keys({kEnter, kDown, Typed('r')})
      .Then(expectMenu("the command interpreter"))
      .Keys({kEnter, kDown, Typed('s')})
      .Then([&] { EXPECT_TRUE(host.pc().display.graphics()); })
      .Key(Typed(' '))
      .Then(expectMenu("the screen saver"))
      .Keys({kEnter, kDown, kEsc})
      .Then([&] { EXPECT_EQ(RowSpan(host, 11, 26, 55), kQuitQuestion); })
      .Key(kEsc)
      .Then(expectMenu("a declined quit, whose Esc the menu never sees"))
      .Key(kEnter);
  // The run ends for want of keys and not by an exit, so the second Esc declined the quit.
  EXPECT_EQ(RunMenu(host).kind, RunOutcome::Kind::kScriptUsedUp);
  // The saver and the declined quit add no entry of their own. The last three art1.dat entries are
  // the Enters after the DOS shell, after the saver and after the quit dialog.
  EXPECT_EQ(host.dos().commands(),
            (std::vector<std::string>{"renread", "browse art3.dat", "browse art1.dat",
                                      "browse manual.doc", "browse art1.dat", "", "browse art1.dat",
                                      "browse art1.dat", "browse art1.dat"}));
}

}  // namespace
