/*
 * Follows an article from the bytes of its file to the cells on the screen. The first tests call
 * the decoding, wrapping, settings and line-building functions directly. The ReaderDirectory tests
 * write files into a fresh working directory and run the whole reader on a headless host: keys and
 * checks are queued as a script, which plays when Read starts the reader. Checks of the live
 * screen stand in Then callbacks, since leaving the reader clears the screen. The last tests read
 * the demo issue's files from the source tree.
 */
#include "companions/reader/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "companions/reader/article.h"
#include "companions/reader/file_contents.h"
#include "companions/reader/reader_screen.h"
#include "companions/reader/reader_settings.h"
#include "companions/reader/text_layout.h"
#include "hosts/headless/headless_host.h"
#include "pc/bios_key.h"
#include "pc/code_page_437.h"
#include "pc/utf8.h"

namespace {

namespace fs = std::filesystem;
using host::HeadlessHost;
using host::RunOutcome;
using reader::ColorPair;
using reader::ReaderSettings;
using reader::SettingsFault;

// ---------------------------------------------------------------------------------------------
// Text layout

TEST(ReaderDecodeText, SplitsLinesAtEveryLineEndAndStopsAtCtrlZ) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::u32string> lines;
  };
  // A line end closes the line before it and opens none after it: one, LF, LF, two, LF is three
  // lines, the middle one empty. Ctrl+Z, 1Ah, is the DOS end-of-text mark, so whole lines after it
  // are dropped.
  const Case cases[] = {
      {"LF, CR LF and a lone CR each end a line",
       "one\ntwo\r\nthree\rfour",
       {U"one", U"two", U"three", U"four"}},
      {"a final line end opens no empty line", "one\n\ntwo\n", {U"one", U"", U"two"}},
      {"an empty file has no lines", "", {}},
      {"a byte order mark is dropped", "\xEF\xBB\xBFtitle\n", {U"title"}},
      {"Ctrl+Z ends the text",
       "kept\r\n\x1A"
       "dropped\r\n",
       {U"kept"}},
      {"tabs are kept for ExpandTabs", "a\tb", {U"a\tb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reader::DecodeText(c.bytes), c.lines);
  }
}

TEST(ReaderDecodeText, ReadsWellFormedUtf8AsUtf8AndAnythingElseAsCodePage437) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string line;
  };
  // E2 95 94 is one corner in UTF-8, while C0 AF, an overlong slash, gives the two code page
  // characters that its bytes stand for. Codes such as 18h become arrows under either reading; 1Ah
  // is not among them, as it ends the text.
  const Case cases[] = {
      {"UTF-8 box corners", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", U"╔═╗"},
      {"code page 437 box corners", "\xC9\xCD\xBB", U"╔═╗"},
      {"an accent in UTF-8", "caf\xC3\xA9", U"café"},
      {"the same accent in code page 437", "caf\x82", U"café"},
      {"an overlong form is not UTF-8", "\xC0\xAF", U"└»"},
      {"an encoded surrogate is not UTF-8", "\xED\xA0\x80", U"φá\u00C7"},
      {"a sequence cut short at the end is not UTF-8", "ok\xE2\x95", U"okΓò"},
      {"control codes are the PC's pictures in ASCII", "\x18\x19\x1B", U"↑↓←"},
      {"and in code page 437", "\x18\x82", U"↑é"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::u32string> lines = reader::DecodeText(c.bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
  }
}

TEST(ReaderExpandTabs, EachTabRunsToTheNextStopOfEight) {
  EXPECT_EQ(reader::ExpandTabs(U"\tx"), U"        x");
  EXPECT_EQ(reader::ExpandTabs(U"ab\tx"), U"ab      x");
  EXPECT_EQ(reader::ExpandTabs(U"1234567\tx"), U"1234567 x");
  // A tab that already stands on a stop runs a full eight on: after eight characters it fills
  // columns 9 to 16, where after seven it is a single blank.
  EXPECT_EQ(reader::ExpandTabs(U"12345678\tx"), U"12345678        x");
  EXPECT_EQ(reader::ExpandTabs(U"a\t\tb"), U"a               b");
}

TEST(ReaderWrapLine, BreaksAtWordsAndHardBreaksAWordLongerThanTheWidth) {
  struct Case {
    const char* what;
    std::u32string line;
    std::vector<std::u32string> rows;
  };
  // The rows are for a width of 10. In "the quick brown fox" the blank after "quick" is column 10,
  // so the break falls there and the row keeps nine characters. In "a bcdefghijklmn" the 13
  // letters fit no row, yet the break after "a" comes first, and the word is then cut into 10 and
  // 3.
  const Case cases[] = {
      {"a line that fits is one row", U"short line", {U"short line"}},
      {"a line of exactly the width is one row", U"0123456789", {U"0123456789"}},
      {"an empty line is one empty row", U"", {U""}},
      {"breaks at the last blank that fits and drops it",
       U"the quick brown fox",
       {U"the quick", U"brown fox"}},
      {"a blank just past the width is a break", U"0123456789 next", {U"0123456789", U"next"}},
      {"blanks at a break are dropped on both sides", U"one two    three", {U"one two", U"three"}},
      {"a word longer than the width is broken at the edge",
       U"abcdefghijklmnopqrstuvwxy",
       {U"abcdefghij", U"klmnopqrst", U"uvwxy"}},
      {"a long word after a short one starts on its own row",
       U"a bcdefghijklmn",
       {U"a", U"bcdefghijk", U"lmn"}},
      {"indentation stays on the first row only", U"  indented words", {U"  indented", U"words"}},
      {"indentation alone is not a word's row", U"      abcdefghij", {U"      abcd", U"efghij"}},
      {"trailing blanks make no extra row", U"0123456789     ", {U"0123456789"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reader::WrapLine(c.line, 10), c.rows);
  }
}

TEST(ReaderScreenCodes, CharactersTheCodePageLacksShowAsQuestionMarks) {
  // The result holds one byte per character, so the euro sign gives one question mark and not
  // three. 1Ah is the right arrow's picture here, not the end of the text as it is in DecodeText's
  // input.
  EXPECT_EQ(reader::ToScreenCodes(U"é╔€→漢"), "\x82\xC9?\x1A?");
}

TEST(ReaderArticle, TheFirstLineIsTheTitleAndTheRestIsLaidOut) {
  // The tab becomes eight blanks before the wrap at 12, so the blank after "one" is column 12 and
  // the break. Counted as one column, the tab would leave room for "two" on the first row.
  const reader::Article article =
      reader::LayOutArticle("  My Title \n\tone two three\n\nlast", 12, "art9.dat");
  EXPECT_EQ(article.title, "My Title");
  EXPECT_EQ(article.rows, (std::vector<std::string>{"        one", "two three", "", "last"}));
  EXPECT_EQ(reader::LayOutArticle("\nbody", 80, "art9.dat").title, "art9.dat");
  EXPECT_TRUE(reader::LayOutArticle("", 80, "empty.dat").rows.empty());
}

// ---------------------------------------------------------------------------------------------
// Settings

TEST(ReaderSettings, ReadsEveryKeyWithCommentsNamesAndNumbers) {
  // A # or ; starts a comment at the head of a line, but the # in "Issue #1" belongs to the value.
  // Names match in either case, and blanks round them do not count. `text` comes twice, by name
  // and by number, and both mean 14 on 1, so this does not settle which line wins.
  const auto parsed = reader::ParseReaderSettings(
      "# the reader's settings\n"
      "\n"
      "  ; another comment\n"
      "title = Issue #1 \xE2\x95\x90 caf\xC3\xA9\n"
      "text = yellow on blue\n"
      "Title-Line=11 on 5\n"
      "status-line =  Light Gray  ON  black \n"
      "text = 14 on 1\n");
  ASSERT_TRUE(std::holds_alternative<ReaderSettings>(parsed));
  const ReaderSettings& settings = std::get<ReaderSettings>(parsed);
  // The title is kept in code page 437, ready for the screen: the UTF-8 double line becomes CDh
  // and the accented e 82h.
  EXPECT_EQ(settings.title, "Issue #1 \xCD caf\x82");
  EXPECT_EQ(settings.text, (ColorPair{14, 1}));
  EXPECT_EQ(settings.titleLine, (ColorPair{11, 5}));
  EXPECT_EQ(settings.statusLine, (ColorPair{7, 0}));
}

TEST(ReaderSettings, AnEmptyFileGivesTheDefaults) {
  EXPECT_EQ(std::get<ReaderSettings>(reader::ParseReaderSettings("")), ReaderSettings{});
  EXPECT_EQ(std::get<ReaderSettings>(reader::ParseReaderSettings("# nothing\n")), ReaderSettings{});
}

TEST(ReaderSettings, AFaultNamesItsLine) {
  struct Case {
    std::string text;
    int line;
    std::string inMessage;
  };
  const Case cases[] = {
      {"title = x\ncolour = 1 on 2\n", 2, "\"colour\" is not a setting"},
      {"# comment\n\njust words\n", 3, "key = value"},
      {"text = 7\n", 1, "FOREGROUND on BACKGROUND"},
      {"text = 16 on 1\n", 1, "\"16\" is not a colour"},
      {"text = pink on 1\n", 1, "\"pink\" is not a colour"},
      {"status-line = 7 on 8\n", 1, "\"8\" is not a background colour"},
      {"status-line = 7 on yellow\n", 1, "\"yellow\" is not a background colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = reader::ParseReaderSettings(c.text);
    ASSERT_TRUE(std::holds_alternative<SettingsFault>(parsed));
    const SettingsFault& fault = std::get<SettingsFault>(parsed);
    EXPECT_EQ(fault.line, c.line);
    EXPECT_NE(fault.message.find(c.inMessage), std::string::npos) << fault.message;
  }
}

// ---------------------------------------------------------------------------------------------
// The title and status lines

TEST(ReaderScreenLines, TheTitleLineHoldsBothTitlesOrTheArticlesAlone) {
  const std::string both = reader::TitleLine("Issue", "Article", 80);
  EXPECT_EQ(both.size(), 80u);
  EXPECT_TRUE(both.starts_with(" Issue "));
  EXPECT_TRUE(both.ends_with(" Article "));

  const std::string longTitle(90, 'a');
  const std::string alone = reader::TitleLine("Issue", longTitle, 80);
  // A 90-letter title leaves no place for the issue's: the line is one blank and the first 79
  // letters, with no closing blank.
  EXPECT_EQ(alone, " " + longTitle.substr(0, 79));
}

TEST(ReaderScreenLines, TheStatusLineGivesTheRowsOnTheScreen) {
  const reader::Page kPage;  // 80 x 25
  // The first argument is the top row counted from 0, while the line shown counts from 1. Of 25
  // screen rows 23 hold text, as the title and status lines take two: from 97 the rows are 98 to
  // 97 + 23 = 120.
  EXPECT_TRUE(reader::StatusLine(0, 120, kPage).ends_with(" Line 1-23 of 120 "));
  EXPECT_TRUE(reader::StatusLine(97, 120, kPage).ends_with(" Line 98-120 of 120 "));
  EXPECT_TRUE(reader::StatusLine(0, 5, kPage).ends_with(" Line 1-5 of 5 "));
  EXPECT_TRUE(reader::StatusLine(0, 1, kPage).ends_with(" Line 1 of 1 "));
  EXPECT_TRUE(reader::StatusLine(0, 0, kPage).ends_with(" No text "));
  EXPECT_EQ(reader::StatusLine(0, 120, kPage).size(), 80u);
  // On the smallest page the rows stay whole and the keys give way.
  const std::string narrow = reader::StatusLine(0, 120, reader::kSmallestPage);
  EXPECT_EQ(narrow.size(), 40u);
  EXPECT_TRUE(narrow.ends_with(" Line 1-3 of 120 ")) << narrow;
  EXPECT_TRUE(narrow.starts_with(" \x18\x19 PgUp")) << narrow;
  EXPECT_TRUE(narrow.ends_with("  Line 1-3 of 120 ")) << narrow;
}

// ---------------------------------------------------------------------------------------------
// The reader on the headless PC, in a directory of its own

std::string Trimmed(std::string text) {
  // For a text of blanks, or none, find_last_not_of gives npos; adding 1 wraps it to 0, and erase
  // empties the string.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A fresh working directory for one test, made current while the test runs.
class ReaderDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("QPL1_TEST_TMP");
    fs::path root = base ? base : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "reader-XXXXXX").string();
    // mkdtemp overwrites the six X's in the buffer it is given, so `pattern` cannot be const and
    // holds the real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    // Kept before the change, for TearDown. The tests pass bare names such as "art1.dat", which
    // are looked up in the current directory. That directory belongs to the whole process, so two
    // of these tests must not run at once in threads of one process.
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Step out first, so that the process is not left in a directory that is being deleted.
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the reader opens it. Binary mode keeps CR LF and Ctrl+Z as given.
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // Every file's name and bytes, to show that nothing was changed.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      // A directory is listed with no bytes, so its appearing or vanishing still shows in a
      // comparison.
      if (entry.is_regular_file()) bytes << in.rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return files;
  }

  // The screen while the reader waits for its next key, once per key of `keys`; the run ends
  // with Esc.
  static std::vector<std::vector<pc::TextCell>> Screens(const std::string& path,
                                                        std::initializer_list<pc::BiosKey> keys) {
    HeadlessHost host;
    std::vector<std::vector<pc::TextCell>> screens;
    // Queued before the first key, so screens[0] is the opening screen and screens[n] the one
    // after key n: four keys give five screens. The callbacks hold references to `host` and
    // `screens`, which must live until Read has played the script.
    host.Then([&] { screens.push_back(host.Snapshot()); });
    for (pc::BiosKey key : keys) host.Key(key).Then([&] { screens.push_back(host.Snapshot()); });
    host.Char(pc::key::kEsc);
    EXPECT_EQ(Read(host, path).kind, RunOutcome::Kind::kReturned);
    // Leaving clears the screen for whatever comes next.
    for (const pc::TextCell& cell : host.Snapshot()) EXPECT_EQ(cell, pc::TextCell{});
    return screens;
  }

  static RunOutcome Read(HeadlessHost& host, const std::string& path) {
    // The outcome is kReturned when RunReader came back, and kScriptUsedUp when it was still
    // waiting after the last scripted step.
    return host.Run([&](console::Console& console) { reader::RunReader(console, path); });
  }

  static std::string RowOf(const std::vector<pc::TextCell>& screen, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      text.push_back(static_cast<char>(screen[(row - 1) * 80 + column].character));
    }
    return Trimmed(text);
  }

  // Whether `text` stands somewhere on the screen, in code page 437 codes.
  static bool OnScreen(const HeadlessHost& host, const std::string& text) {
    // Each row is searched by itself, so a text broken over two rows is not found; look for a part
    // that stays on one row.
    for (int row = 1; row <= 25; ++row) {
      std::string codes;
      for (int column = 1; column <= 80; ++column) {
        codes.push_back(static_cast<char>(host.Cell(row, column).character));
      }
      if (codes.find(text) != std::string::npos) return true;
    }
    return false;
  }

  fs::path directory_;
  fs::path previous_;
};

constexpr const char* kSettings =
    "title = Test Issue\n"
    "text = 14 on 1\n"
    "title-line = 11 on 5\n"
    "status-line = 0 on 7\n";

// An article of `count` rows "row 1" to "row N" under the title "Numbered".
std::string NumberedArticle(int count) {
  // The title takes the first line of the file and no text row, so "row 38" is also row 38 in the
  // count of the status line.
  std::string text = "Numbered\n";
  for (int row = 1; row <= count; ++row) text += "row " + std::to_string(row) + "\n";
  return text;
}

using pc::BiosKey;
// The cursor keys have no character and are told apart by scan code. Up's scan code, 48h, equals
// the character code of a typed H, which the scroll test sends to show that the two stay distinct.
constexpr BiosKey kUp = BiosKey::Extended(pc::scan::kUp);
constexpr BiosKey kDown = BiosKey::Extended(pc::scan::kDown);
constexpr BiosKey kPageUp = BiosKey::Extended(pc::scan::kPageUp);
constexpr BiosKey kPageDown = BiosKey::Extended(pc::scan::kPageDown);
constexpr BiosKey kHome = BiosKey::Extended(pc::scan::kHome);
constexpr BiosKey kEnd = BiosKey::Extended(pc::scan::kEnd);

TEST_F(ReaderDirectory, ShowsTheArticleInTheIssuesColoursWithItsTitleAndPosition) {
  Write("browse.com", kSettings);
  Write("art1.dat", NumberedArticle(60));
  const auto screens = Screens("art1.dat", {});
  ASSERT_EQ(screens.size(), 1u);
  const std::vector<pc::TextCell>& screen = screens[0];

  EXPECT_TRUE(RowOf(screen, 1).starts_with(" Test Issue "));
  EXPECT_TRUE(RowOf(screen, 1).ends_with(" Numbered"));
  EXPECT_EQ(RowOf(screen, 2), "row 1");
  EXPECT_EQ(RowOf(screen, 24), "row 23");
  EXPECT_TRUE(RowOf(screen, 25).ends_with("Line 1-23 of 60"));
  // Checked over the full width, so blank cells beyond the text must have their colours too. An
  // attribute is background times 16 plus foreground: 5 x 16 + 11 is 5Bh.
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(screen[column - 1].attribute, 0x5B);                  // 11 on 5
    EXPECT_EQ(screen[(12 - 1) * 80 + column - 1].attribute, 0x1E);  // 14 on 1
    EXPECT_EQ(screen[(25 - 1) * 80 + column - 1].attribute, 0x70);  // 0 on 7
  }
}

TEST_F(ReaderDirectory, ScrollKeysMoveWithinTheTextAndStopAtBothEnds) {
  Write("browse.com", kSettings);
  Write("art1.dat", NumberedArticle(60));  // 60 rows: the last screen starts at row 38
  struct Case {
    const char* what;
    std::initializer_list<BiosKey> keys;
    std::string topRow;
    std::string position;
  };
  // A page moves by the 23 rows it shows, with none repeated: from row 1 to row 24. The next would
  // start at 47, but the last full screen starts at 60 - 23 + 1 = 38. Page Up from there gives 38
  // - 23 = 15.
  const Case cases[] = {
      {"Down moves one row", {kDown}, "row 2", "Line 2-24 of 60"},
      {"Down then Up comes back", {kDown, kUp}, "row 1", "Line 1-23 of 60"},
      {"Page Down moves a screen", {kPageDown}, "row 24", "Line 24-46 of 60"},
      {"a second Page Down stops at the end", {kPageDown, kPageDown}, "row 38", "Line 38-60 of 60"},
      {"Page Up from the end moves a screen back", {kEnd, kPageUp}, "row 15", "Line 15-37 of 60"},
      {"Page Up near the top stops at the top", {kDown, kPageUp}, "row 1", "Line 1-23 of 60"},
      {"End shows the last screen", {kEnd}, "row 38", "Line 38-60 of 60"},
      {"Home goes back to the top", {kEnd, kHome}, "row 1", "Line 1-23 of 60"},
      {"a typed H is no Up", {kDown, BiosKey::Char('H')}, "row 2", "Line 2-24 of 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto screens = Screens("art1.dat", c.keys);
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(RowOf(screens.back(), 2), c.topRow);
    EXPECT_TRUE(RowOf(screens.back(), 25).ends_with(c.position)) << RowOf(screens.back(), 25);
  }
}

// A row of the screen as it stands, whatever the width of its grid.
std::string GridRow(const HeadlessHost& host, int row) {
  std::string text;
  // The width comes from the display, as RowOf's fixed 80 would misread a grid of 50 or 100
  // columns. Trailing blanks stay, so a caller can check the line's very end.
  for (int column = 1; column <= host.display().textColumns(); ++column) {
    text.push_back(static_cast<char>(host.Cell(row, column).character));
  }
  return text;
}

TEST_F(ReaderDirectory, ThePageIsAsBigAsTheRoomTheScreenOffersDownToFortyByFive) {
  Write("browse.com", kSettings);
  Write("art1.dat", NumberedArticle(60));
  struct Case {
    pc::TextArea room;
    int columns, rows;
    const char* lastTextRow;
    const char* position;
  };
  // The text gets the page's rows less two: 40 gives 38, and 5 gives 3. A room of 30 x 4 is below
  // the smallest page, so the page stays at 40 x 5.
  const Case cases[] = {
      {{100, 40}, 100, 40, "row 38", "Line 1-38 of 60"},
      {{80, 24}, 80, 24, "row 22", "Line 1-22 of 60"},
      {{40, 5}, 40, 5, "row 3", "Line 1-3 of 60"},
      {{30, 4}, 40, 5, "row 3", "Line 1-3 of 60"},  // the host shows its size notice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room.columns) + " x " + std::to_string(c.room.rows));
    HeadlessHost host;
    host.SetRoomForText(c.room);
    host.Then([&] {
      EXPECT_EQ(host.display().textColumns(), c.columns);
      EXPECT_EQ(host.display().textRows(), c.rows);
      const std::string title = GridRow(host, 1);
      EXPECT_TRUE(title.starts_with(" Test Issue ")) << title;
      EXPECT_TRUE(title.ends_with(" Numbered ")) << title;
      EXPECT_EQ(Trimmed(GridRow(host, 2)), "row 1");
      EXPECT_EQ(Trimmed(GridRow(host, c.rows - 1)), c.lastTextRow);
      EXPECT_TRUE(Trimmed(GridRow(host, c.rows)).ends_with(c.position)) << GridRow(host, c.rows);
      EXPECT_EQ(host.Cell(c.rows, c.columns).attribute, 0x70);
    });
    host.Char(pc::key::kEsc);
    EXPECT_EQ(Read(host, "art1.dat").kind, RunOutcome::Kind::kReturned);
  }
}

TEST_F(ReaderDirectory, AResizeLaysThePageOutAgainKeepingThePlaceInTheText) {
  Write("browse.com", kSettings);
  // Rows 1-10, a paragraph of 60 words of three letters ("w00" to "w59"), rows 11-40. The
  // paragraph takes 5 rows of 12 words at 50 columns, 3 of 25 at 100 and 3 of 20 at 80.
  std::string text = "Numbered\n";
  for (int row = 1; row <= 10; ++row) text += "row " + std::to_string(row) + "\n";
  // A word and its blank take four columns, and a row's last blank may fall past the edge: 12
  // words need 47 of 50 columns, 25 need 99 of 100, and 20 need 79 of 80.
  for (int word = 0; word < 60; ++word)
    text += (word < 10 ? "w0" : "w") + std::to_string(word) + " ";
  text += "\n";
  // Enough rows follow that the end of the text does not pull the top back: at 100 x 30 the last
  // screen starts at row 43 - 28 + 1 = 16, beyond the 12 reached here.
  for (int row = 11; row <= 40; ++row) text += "row " + std::to_string(row) + "\n";
  Write("art1.dat", text);

  HeadlessHost host;
  auto top = [&] { return Trimmed(GridRow(host, 2)); };
  auto position = [&] { return Trimmed(GridRow(host, host.display().textRows())); };
  auto resizeTo = [&](pc::TextArea room) {
    // `room` is captured by value because the callback runs long after this call has returned. The
    // empty poll after it brings no key, so what the next check sees comes from the resize alone.
    host.Then([&host, room] { host.SetRoomForText(room); }).EmptyPoll();
  };
  host.Keys({kDown, kDown, kDown, kDown}).Then([&] { EXPECT_EQ(top(), "row 5"); });
  resizeTo({50, 10});
  // The top row is still ahead of the paragraph, so its number stays 5. Ten screen rows leave 8
  // for text, 5 to 12, and the text is now 10 + 5 + 30 = 45 rows.
  host.Then([&] {
    EXPECT_EQ(host.display().textColumns(), 50);
    EXPECT_EQ(top(), "row 5");
    EXPECT_TRUE(position().ends_with("Line 5-12 of 45")) << position();
  });
  // Eight rows down: the paragraph's third row of five.
  host.Keys({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}).Then([&] {
    EXPECT_TRUE(top().starts_with("w24 ")) << top();
  });
  // Two fifths into the paragraph is its second row of three.
  resizeTo({100, 30});
  // Two fifths of three rows is 1.2; the whole part, 1, counted from 0, is the second row, which
  // starts at word 25.
  host.Then([&] {
    EXPECT_EQ(host.display().textColumns(), 100);
    EXPECT_TRUE(top().starts_with("w25 ")) << top();
  });
  resizeTo({80, 25});
  // The paragraph has three rows at both widths, so its second row stays on top, though it now
  // starts five words earlier. That is row 12, and 23 rows reach 34 of 10 + 3 + 30 = 43.
  host.Then([&] {
    EXPECT_TRUE(top().starts_with("w20 ")) << top();
    EXPECT_TRUE(position().ends_with("Line 12-34 of 43")) << position();
  });
  host.Char(pc::key::kEsc);
  EXPECT_EQ(Read(host, "art1.dat").kind, RunOutcome::Kind::kReturned);
}

TEST_F(ReaderDirectory, KeysPastEitherEndChangeNothingOnTheScreen) {
  Write("browse.com", kSettings);
  Write("art1.dat", NumberedArticle(60));
  const auto atTop = Screens("art1.dat", {kUp, kPageUp, kHome});
  for (size_t index = 1; index < atTop.size(); ++index) EXPECT_EQ(atTop[index], atTop[0]);

  const auto atBottom = Screens("art1.dat", {kEnd, kDown, kPageDown, kEnd});
  ASSERT_EQ(atBottom.size(), 5u);
  // End must move the text first, or a reader deaf to keys would pass the loop below.
  EXPECT_NE(atBottom[1], atBottom[0]);
  for (size_t index = 2; index < atBottom.size(); ++index) EXPECT_EQ(atBottom[index], atBottom[1]);
}

TEST_F(ReaderDirectory, AShortArticleDoesNotScrollAtAll) {
  Write("browse.com", kSettings);
  Write("art1.dat", NumberedArticle(5));
  // Five rows are fewer than the 23 on the screen, so the last start, 5 - 23, lies below zero and
  // End has to hold at the first row.
  const auto screens = Screens("art1.dat", {kDown, kPageDown, kEnd});
  for (const auto& screen : screens) EXPECT_EQ(screen, screens[0]);
  EXPECT_EQ(RowOf(screens[0], 6), "row 5");
  EXPECT_EQ(RowOf(screens[0], 7), "");
  EXPECT_TRUE(RowOf(screens[0], 25).ends_with("Line 1-5 of 5"));
}

TEST_F(ReaderDirectory, LongLinesWrapAtWordsAndTabsReachTheNextStop) {
  Write("browse.com", kSettings);
  std::string words;
  for (int word = 0; word < 20; ++word) words += "word" + std::to_string(word) + " ";
  Write("art1.dat", "Wrapped\n" + words + "\n\tafter a tab\n");
  const auto screens = Screens("art1.dat", {});
  // "word0 " to "word9 " take 60 columns and "word10 word11 word12" the last 20: the blank after
  // word12 falls just past the edge and is the break.
  EXPECT_EQ(RowOf(screens[0], 2),
            "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 word12");
  // The blank after word19 makes no empty row, so the tabbed line follows at once on row 4.
  EXPECT_EQ(RowOf(screens[0], 3), "word13 word14 word15 word16 word17 word18 word19");
  EXPECT_EQ(RowOf(screens[0], 4), "        after a tab");
}

TEST_F(ReaderDirectory, ACodePage437FileAndAUtf8FileShowTheSameBoxCharacters) {
  Write("browse.com", kSettings);
  Write("utf8.dat",
        "Box\n"
        "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n"
        "\xE2\x95\x91\xC3\xA9 \xE2\x95\x91 \xE2\x96\x91\xE2\x96\x88\n"
        "\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x90\xE2\x95\x9D \xE2\x94\x94\xE2\x94\x80\xE2\x94\x98\n");
  Write("cp437.dat",
        "Box\r\n"
        "\xC9\xCD\xCD\xBB \xDA\xC4\xBF\r\n"
        "\xBA\x82 \xBA \xB0\xDB\r\n"
        "\xC8\xCD\xCD\xBC \xC0\xC4\xD9\r\n\x1A");
  const auto utf8 = Screens("utf8.dat", {});
  const auto cp437 = Screens("cp437.dat", {});
  EXPECT_EQ(RowOf(utf8[0], 2), "\xC9\xCD\xCD\xBB \xDA\xC4\xBF");
  EXPECT_EQ(RowOf(utf8[0], 3), "\xBA\x82 \xBA \xB0\xDB");
  EXPECT_EQ(RowOf(utf8[0], 4), "\xC8\xCD\xCD\xBC \xC0\xC4\xD9");
  // Whole screens are compared, colours and position line included, so the CR LF ends and the
  // closing Ctrl+Z must not add a row to the count.
  EXPECT_EQ(utf8[0], cp437[0]);
}

TEST_F(ReaderDirectory, AUtf8CharacterTheCodePageLacksShowsAsAQuestionMark) {
  Write("browse.com", kSettings);
  Write("art1.dat", "Title\nprice: 5\xE2\x82\xAC, \xE6\xBC\xA2\n");
  const auto screens = Screens("art1.dat", {});
  EXPECT_EQ(RowOf(screens[0], 2), "price: 5?, ?");
}

TEST_F(ReaderDirectory, AMissingOrUnreadableFileIsReportedUntilAKeyAndNothingChanges) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    bool directoryAsArticle;
    std::string shown;
  };
  // With the settings present only as reader.vol, the message names renread; the comparison of
  // Files below shows that the reader does not move them into place itself.
  const Case cases[] = {
      {"no article", {{"browse.com", kSettings}}, false, "\"art1.dat\" is not there."},
      {"a directory in the article's place",
       {{"browse.com", kSettings}},
       true,
       "\"art1.dat\" is not a file that can be read."},
      {"no settings", {{"art1.dat", "Title\ntext\n"}}, false, "browse.com, are not in the"},
      {"the settings at rest",
       {{"art1.dat", "Title\ntext\n"}, {"reader.vol", kSettings}},
       false,
       "run renread"},
      {"faulty settings",
       {{"browse.com", "text = 7\n"}, {"art1.dat", "Title\n"}},
       false,
       "browse.com, line 1: text: colours are written as"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture directory, so what the case before left behind must go first.
    for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : c.files) Write(name, bytes);
    if (c.directoryAsArticle) fs::create_directory("art1.dat");
    const auto before = Files();

    // With no key the message stays: the script runs out while the reader waits.
    HeadlessHost waiting;
    // kScriptUsedUp shows that the reader was still waiting after three polls without a key. It
    // has not left, so its message is still on the host's screen for the checks below.
    waiting.EmptyPolls(3);
    EXPECT_EQ(Read(waiting, "art1.dat").kind, RunOutcome::Kind::kScriptUsedUp);
    EXPECT_TRUE(OnScreen(waiting, c.shown));
    EXPECT_TRUE(OnScreen(waiting, "Press any key"));

    HeadlessHost answered;
    answered.Char(' ');
    EXPECT_EQ(Read(answered, "art1.dat").kind, RunOutcome::Kind::kReturned);
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(ReaderDirectory, ReadingChangesNoFile) {
  Write("browse.com", kSettings);
  Write("art1.dat", NumberedArticle(60));
  const auto before = Files();
  Screens("art1.dat", {kPageDown, kEnd, kHome});
  EXPECT_EQ(Files(), before);
}

TEST_F(ReaderDirectory, AFileLargerThanTheLimitIsRefusedWhole) {
  Write("big.dat", std::string(100, 'x'));
  // The limit itself is allowed: 100 bytes pass at 100, and at 99 the file is refused, not cut
  // short.
  EXPECT_EQ(reader::ReadFileContents("big.dat", 99).problem,
            reader::FileContents::Problem::kTooLarge);
  const reader::FileContents whole = reader::ReadFileContents("big.dat", 100);
  EXPECT_EQ(whole.problem, reader::FileContents::Problem::kNone);
  EXPECT_EQ(whole.bytes.size(), 100u);
}

// ---------------------------------------------------------------------------------------------
// The demo issue

fs::path DemoIssue() {
  // Built from the path this source was compiled under: up from its own directory to the one
  // above, then issue1. The source tree must therefore be in place when the tests run.
  return fs::path(__FILE__).parent_path().parent_path() / "issue1";
}

std::string Contents(const fs::path& path) {
  // A file that does not open gives an empty string, which fails the tests below: DecodeText finds
  // no lines in it.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ReaderDemoIssue, EveryFileShowsWholeUnderTheTitleTheMenuNames) {
  struct Case {
    const char* file;
    std::string title;
  };
  const Case cases[] = {
      {"art1.dat", "Featured Game - Ironveil: Last Ember"},
      {"art2.dat", "Sneak Previews - Nova Sovereign; Deepspace Ram"},
      {"art3.dat", "Editorial - Electronic Magazines"},
      {"art4.dat", "This Week's Flashback - Project: Snowcap"},
      {"art5.dat", "Special - The Games of 1995"},
      {"manual.doc", "How to Use Quillmoor Playletter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = Contents(DemoIssue() / c.file);
    // The lines before layout, to count against the rows after it. The title uses up one, so a
    // file of 30 lines must give 29 rows; a wrapped line would give more.
    const std::vector<std::u32string> lines = reader::DecodeText(bytes);
    const reader::Article article = reader::LayOutArticle(bytes, reader::kScreenWidth, c.file);
    EXPECT_EQ(article.title, c.title);
    // No line is wrapped, so every box stands as drawn, and the screen can show every character.
    EXPECT_EQ(article.rows.size() + 1, lines.size());
    for (const std::u32string& line : lines) {
      for (char32_t character : line)
        EXPECT_TRUE(pc::UnicodeToCp437(character)) << static_cast<uint32_t>(character);
    }
    // The heading between the two rules under the title ends a column inside them, as the
    // rules' own indent leaves a column before it.
    ASSERT_GE(lines.size(), 5u);
    const std::u32string& rule = lines[2];
    ASSERT_EQ(rule, lines[4]);
    // The rule must not end in blanks, as its size is taken as its right edge below.
    ASSERT_EQ(rule.find_last_not_of(U' '), rule.size() - 1);
    const std::u32string& heading = lines[3];
    // With a rule indented by 1 and 79 characters long, the heading starts at index 2 and its last
    // character is at index 77, one short of the rule's last at 78.
    EXPECT_EQ(heading.find_first_not_of(U' '), rule.find_first_not_of(U' ') + 1);
    EXPECT_EQ(heading.find_last_not_of(U' ') + 1, rule.size() - 1);
  }
  // One article is in code page 437, to show both kinds of file.
  EXPECT_FALSE(pc::DecodeUtf8(Contents(DemoIssue() / "art4.dat")));
}

TEST(ReaderDemoIssue, TheSettingsAtRestAreValid) {
  const auto parsed = reader::ParseReaderSettings(Contents(DemoIssue() / "reader.vol"));
  ASSERT_TRUE(std::holds_alternative<ReaderSettings>(parsed));
  EXPECT_EQ(std::get<ReaderSettings>(parsed).title, "Quillmoor Playletter - Issue 1");
}

}  // namespace
