/*
 * Runs whole programs through RunInBrowser on a FakePage, which plays a script of keys and pauses
 * and records what the host sends it: picture lines, rests, notices, words for a screen reader and
 * storage requests. The fixture gives each test a directory tree with its own copy of the issue,
 * and IssueDos renames real files in it, so a test can check the disk as well as the page. A test
 * writes its script first, calls Run, and then looks at the records. The last test needs no page
 * and checks OpeningKeys alone.
 */
#include "hosts/browser/browser_host.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "hosts/browser/opening_link.h"
#include "pc/issue_files.h"
#include "shell/main_menu.h"
#include "tests/browser/fake_page.h"
#include "tests/screen_fixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The interpreter's part the menu needs here: renread, and the no-replace rename with its save.
class IssueDos : public pc::DosServices {
 public:
  // `lines` is kept by reference: the host owns this object, while the list belongs to the fixture
  // and can still be read after the run.
  IssueDos(std::function<bool()> save, std::vector<std::string>& lines)
      : save_(std::move(save)), lines_(lines) {}
  // A command other than renread is only noted and reported as done, so control comes straight
  // back to the program that asked for it.
  pc::DosError RunCommandLine(std::string_view line) override {
    lines_.emplace_back(line);
    // The rename's result is dropped. A working copy whose reader is already at work has nothing
    // to rename, and the menu must still start.
    if (line == "renread") RenameFile(pc::kReaderAtRest, pc::kReaderAtWork);
    return pc::DosError::kNone;
  }
  pc::DosError RenameFile(std::string_view from, std::string_view to) override {
    // Both names are relative, so they are looked up in the current directory, which during a run
    // is the working copy.
    if (!fs::exists(from)) return pc::DosError::kFileNotFound;
    // fs::rename would replace an existing target on POSIX systems, so the no-replace rule needs
    // this test.
    if (fs::exists(to)) return pc::DosError::kFileAlreadyExists;
    fs::rename(from, to);
    // The save's answer is ignored: the rename has happened on disk whether or not the browser
    // could keep it, and AFailedSaveIsSaidAndTheWorkingCopyStays depends on that.
    save_();
    return pc::DosError::kNone;
  }

 private:
  std::function<bool()> save_;
  std::vector<std::string>& lines_;
};

// A file that cannot be opened reads as an empty string, so a comparison with the expected content
// fails instead of throwing.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Each test gets a fresh tree under root_: "published" is what the page serves, "store" holds the
// working copies, and "issue" is the directory the host is told to load into.
class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("QPL1_TEST_TMP");
    // The process number and the test's name keep tests that run at the same time out of each
    // other's files.
    root_ = fs::path(tmp != nullptr ? tmp : "/tmp") /
            ("browser-host-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers come round again, so an earlier run may have left a tree of the same name.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // A copy, because some tests overwrite the published articles.
    fs::copy(fs::path(QPL1_SOURCE_DIR) / "issue1", root_ / "published");
    page.issueFiles = root_ / "published";
    saved_ = fs::current_path();
  }
  void TearDown() override {
    // Leaves the working copy before the tree is deleted, so the next test does not start in a
    // directory that is gone.
    fs::current_path(saved_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Store() const { return root_ / "store"; }
  // Follows the page's present issueKey: a test that replaces `page` must take the path beforehand
  // if it still wants the first issue's copy.
  fs::path Working() const { return Store() / page.issueKey; }
  fs::path Published() const { return root_ / "published"; }

  // Plays `program` until it ends or the script is used up. The menu loops for ever, so
  // PageScriptEnded is an ordinary end here; other exceptions go on to the test.
  void Run(const std::function<void(console::Console&)>& program = shell::RunMainMenu) {
    try {
      RunInBrowser(page, program,
                   {.issueDirectory = (root_ / "issue").string(),
                    .storageRoot = Store().string(),
                    .textFont = pc::GlyphSet(9, 16),
                    .dos = [this](BrowserDosContext context) -> std::unique_ptr<pc::DosServices> {
                      // The host hands over its save function here, which is how a rename inside
                      // the program reaches the page's storage.
                      return std::make_unique<IssueDos>(context.saveWorkingCopy, commandLines);
                    }});
    } catch (const PageScriptEnded&) {
    }
  }

  FakePage page;
  std::vector<std::string> commandLines;

 private:
  fs::path saved_;

 protected:
  fs::path root_;
};

// With nothing moving on the screen there is nothing to wake up for, so a rest without a deadline
// lasts until input comes.
TEST_F(BrowserHostTest, TheIdleMenuRestsWithNoDeadline) {
  page.Nothing().Nothing().Nothing();
  Run();
  ASSERT_FALSE(page.lines.empty());
  EXPECT_EQ(page.lines.front().first, 0);
  // 25 text rows of 16 lines make 400, and 80 columns of 9 dots make the width of 720.
  EXPECT_EQ(page.lines.front().count, 400);
  EXPECT_EQ(page.lines.front().width, 720);
  // Three scripted pauses, and the rest that finds the script used up.
  ASSERT_EQ(page.rests.size(), 4u);
  for (const auto& rest : page.rests) EXPECT_FALSE(rest.has_value());
  EXPECT_TRUE(page.input == nullptr) << "the page takes no keys once the program has gone";
}

// The bar goes from article 1 on row 9 to article 2 on row 10, and MoveBar rewrites just these two
// entries.
TEST_F(BrowserHostTest, ABarMoveSendsOnlyTheLinesOfItsTwoRows) {
  page.Nothing().Key("ArrowDown", "ArrowDown").Nothing();
  Run();
  const size_t firstFrame = 1;  // the whole screen
  ASSERT_GT(page.lines.size(), firstFrame);
  for (size_t i = firstFrame; i < page.lines.size(); ++i) {
    // Rows 9 and 10 of 16 lines each.
    EXPECT_GE(page.lines[i].first, 8 * 16);
    EXPECT_LE(page.lines[i].first + page.lines[i].count, 10 * 16);
  }
}

TEST_F(BrowserHostTest, AConfirmedQuitKeepsTheFarewellAndSavesTheRename) {
  // The dialog opens with "<Y>" chosen, so Enter alone confirms.
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  ASSERT_EQ(page.end, PageEnd::kFarewell);
  EXPECT_EQ(page.endText, "");
  EXPECT_TRUE(page.canvas == page.lastFrame) << "the farewell's lines were all shown";
  EXPECT_TRUE(fs::exists(Working() / pc::kReaderAtRest));
  EXPECT_FALSE(fs::exists(Working() / pc::kReaderAtWork));
  // The working copy made, then each rename (renread's, the quit's) saved.
  EXPECT_EQ(page.asked,
            (std::vector<std::string>{"load " + (root_ / "issue").string(),
                                      "claim qpl1-" + page.issueKey, "open " + Working().string(),
                                      "open former " + (Store() / "issue1").string(), "save",
                                      "save", "save"}));
}

// The keys arrive while the quit is being saved, when the program will read no more of them. They
// stay waiting, and the hold on the last screen must not take them for a reason to wake again and
// again.
TEST_F(BrowserHostTest, KeysTypedDuringTheQuitsSaveLeaveTheLastScreenResting) {
  page.duringSave = [](PageInput& input) {
    input.KeyDown({.code = "KeyA", .key = "a"});
    input.KeyDown({.code = "Enter", .key = "Enter"});
  };
  page.Key("KeyX", "x").Key("Enter", "Enter");
  // The hold rests once the script is used up; a hold that spins never gets there.
  auto run = std::async(std::launch::async, [this] { Run(); });
  // A failed ASSERT would not do here: it returns, and the destructor of a future from std::async
  // waits for its thread, which would hang the test on the very fault it looks for. Ending the
  // process gets out.
  if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the last screen's hold never rests";
    std::_Exit(1);
  }
  EXPECT_EQ(page.end, PageEnd::kFarewell);
}

// By the time the file is removed, renread has already given it its at-work name. The quit's
// RenameFile therefore returns kFileNotFound, and the program ends in the report instead of the
// farewell.
TEST_F(BrowserHostTest, AnErrorReportKeepsItsScreenAndItsText) {
  // The quit's rename finds the reader's settings gone.
  page.Then([this](PageInput&) { fs::remove(Working() / pc::kReaderAtWork); })
      .Key("KeyX", "x")
      .Key("Enter", "Enter")
      .Nothing()  // the pause before the report's key wait
      .Key("Space", " ");
  Run();
  ASSERT_EQ(page.end, PageEnd::kReport);
  EXPECT_NE(page.endText.find("File not found"), std::string::npos) << page.endText;
}

// A fault nothing in the program caught ends it as in every host: with the PC's report.
TEST_F(BrowserHostTest, AnExceptionNothingCaughtEndsWithThePcsReport) {
  const auto failing = [](console::Console& console) {
    console.PrintText("Working", true);
    throw std::runtime_error("a fault of the program's own");
  };
  // The same program run without a page gives the expected report, so its wording is not repeated
  // here and the two hosts are held to the same text.
  const std::string expected = screen_fixture::HeadlessReportOf(failing);
  ASSERT_FALSE(expected.empty());
  page.Nothing().Key("Space", " ");  // the pause before the report's key wait, then its key
  Run(failing);
  EXPECT_EQ(page.end, PageEnd::kReport);
  EXPECT_EQ(page.endText, expected);
}

// The pointer is taken when the saver starts and given back when it ends, which makes the first
// two entries of pointerOwned.
TEST_F(BrowserHostTest, TheSaverIsPacedAndOwnsThePointer) {
  page.Key("KeyS", "s").Nothing().Nothing().Nothing().Key("Escape", "Escape").Nothing();
  Run();
  ASSERT_GE(page.pointerOwned.size(), 2u);
  EXPECT_TRUE(page.pointerOwned[0]);
  EXPECT_FALSE(page.pointerOwned[1]);
  // The rests between the saver's passes have deadlines of a pass or less.
  ASSERT_GE(page.rests.size(), 5u);
  // Rest 0 is the menu's, in which S arrives; rests 1 to 3 are the three scripted pauses inside
  // the saver.
  for (size_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(page.rests[i].has_value()) << i;
    EXPECT_LE(*page.rests[i], milliseconds(50)) << i;
  }
  EXPECT_FALSE(page.rests.back().has_value()) << "back at the idle menu";
}

// A screen reader has the text screen's words as they change (not its frames' characters), and
// nothing over the saver's picture.
TEST_F(BrowserHostTest, TheScreensTextGoesToThePageForAScreenReader) {
  std::vector<std::string> seen;
  const auto look = [&](PageInput&) { seen.push_back(page.text); };
  page.Then(look).Key("KeyS", "s").Then(look).Key("Escape", "Escape").Nothing().Then(look);
  Run();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("Quillmoor Playletter Main Menu\n"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("Featured Game - Ironveil: Last Ember (selected)\n"), std::string::npos)
      << "the frame and its shadow are blanks";
  // U+2588 is the solid block the window's frame is drawn with.
  EXPECT_EQ(seen[0].find("\u2588"), std::string::npos);
  // One line end for each of the 25 text rows, blank rows included.
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), '\n'), 25);
  EXPECT_EQ(seen[0].find(" \n"), std::string::npos) << "no blanks at the ends of rows";
  EXPECT_EQ(seen[1], "") << "the saver's picture has no text";
  // FullRedraw puts the bar back on article 1 after the saver, so the words match the first screen
  // exactly.
  EXPECT_EQ(seen[2], seen[0]);
}

// What a screen reader is told as the person moves: the screen's title and highlight, the bar's
// entry and place, the question and its highlighted choice.
TEST_F(BrowserHostTest, TheScreenReaderIsToldOfANewScreenAndOfTheHighlightMoved) {
  std::vector<std::string> heard;  // the last news of each step
  std::vector<std::string> shown;
  // Each call makes a step that notes the latest announcement and the screen's words at that point
  // of the script; before the first announcement it notes an empty string.
  const auto listen = [&] {
    return [&](PageInput&) {
      heard.push_back(page.announced.empty() ? "" : page.announced.back());
      shown.push_back(page.text);
    };
  };
  page.Nothing()
      .Then(listen())
      .Key("ArrowDown", "ArrowDown")
      .Key("ArrowDown", "ArrowDown")
      .Nothing()
      .Then(listen())
      .Key("KeyX", "x")
      .Nothing()
      .Then(listen())
      .Key("ArrowRight", "ArrowRight")
      .Nothing()
      .Then(listen())
      .Key("Escape", "Escape")
      .Nothing()
      .Then(listen());
  Run();
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[0],
            "QUILLMOOR PLAYLETTER - Issue 1. Quillmoor Playletter Main Menu. Featured Game - "
            "Ironveil: Last Ember, 1 of 5");
  EXPECT_NE(shown[0].find("Featured Game - Ironveil: Last Ember (selected)\n"), std::string::npos)
      << shown[0];
  // Two moves down lead from article 1 to article 3, and only the latest announcement is compared.
  EXPECT_EQ(heard[1], "Editorial - Electronic Magazines, 3 of 5");
  EXPECT_NE(shown[1].find("Editorial - Electronic Magazines (selected)\n"), std::string::npos);
  EXPECT_EQ(shown[1].find("Featured Game - Ironveil: Last Ember (selected)"), std::string::npos);
  // Put together from the box's title, its question and the highlighted choice; moving the
  // highlight afterwards announces the choice alone.
  EXPECT_EQ(heard[2], "Quit. Are you sure you want to quit? <Y>");
  EXPECT_EQ(heard[3], "<N>");
  // The bar stood on article 3 before the dialog, but the redrawn menu starts at article 1 again.
  EXPECT_EQ(heard[4],
            "Quillmoor Playletter Main Menu. Featured Game - Ironveil: Last Ember, 1 of 5");
}

// No key follows S in the script: what the saver's ExitTest sees is the pointer in another cell
// than the one it started in.
TEST_F(BrowserHostTest, APointerMoveEndsTheSaver) {
  page.Key("KeyS", "s")
      .Nothing()
      .Then([](PageInput& input) { input.PointerAt(0.5, 0.5); })
      .Nothing();
  Run();
  ASSERT_GE(page.pointerOwned.size(), 2u);
  EXPECT_FALSE(page.pointerOwned[1]);
}

// Runs a small program in place of the menu, so that the cursor's changes fall between known key
// reads.
TEST_F(BrowserHostTest, TheTextInputHasTheFocusOnlyWhileAPromptShowsItsCursor) {
  page.Key("KeyA", "a").Key("KeyB", "b").Nothing();
  Run([](console::Console& console) {
    console.ReadKey();
    console.display().SetCursorVisible(true);  // a DOS prompt
    console.ReadKey();
    console.display().SetCursorVisible(false);
    console.ReadKey();
  });
  // Only changes are passed on: the first read, with the cursor still hidden, adds no entry.
  EXPECT_EQ(page.textEntry, (std::vector<bool>{true, false}));
}

// The claim is refused, so the host must wait for the other tab before it opens the working copy.
// Entry 0 of `asked` is the load, which needs no claim.
TEST_F(BrowserHostTest, AnotherTabsIssueIsWaitedForNotLoaded) {
  page.otherTabHasIt = true;
  page.Nothing();
  Run();
  ASSERT_GE(page.asked.size(), 4u);
  EXPECT_EQ(page.asked[1], "claim qpl1-" + page.issueKey);
  EXPECT_EQ(page.asked[2], "wait qpl1-" + page.issueKey);
  EXPECT_EQ(page.asked[3], "open " + Working().string());
  ASSERT_FALSE(page.notices.empty());
  EXPECT_NE(page.notices.front().find("another tab"), std::string::npos);
}

// The working copy is still made as ordinary files and the quit's rename still happens in it; what
// is missing is the request to save, which would have nowhere to go.
TEST_F(BrowserHostTest, WithoutStorageTheIssueRunsAndSaysNothingIsKept) {
  page.storageWorks = false;
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  EXPECT_EQ(page.end, PageEnd::kFarewell);
  ASSERT_EQ(page.notices.size(), 1u);
  EXPECT_NE(page.notices[0].find("nothing will be kept"), std::string::npos);
  EXPECT_EQ(std::count(page.asked.begin(), page.asked.end(), "save"), 0);
  EXPECT_TRUE(fs::exists(Working() / pc::kReaderAtRest));
}

// The failure is told in a notice and does not stop the quit, which still reaches the farewell
// with its rename done on disk.
TEST_F(BrowserHostTest, AFailedSaveIsSaidAndTheWorkingCopyStays) {
  page.savesWork = false;
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  EXPECT_EQ(page.end, PageEnd::kFarewell);
  ASSERT_FALSE(page.notices.empty());
  EXPECT_NE(page.notices.back().find("could not save"), std::string::npos);
  EXPECT_TRUE(fs::exists(Working() / pc::kReaderAtRest));
  EXPECT_TRUE(fs::exists(Working() / "art1.dat"));
}

// Once the storage has been cleared, no earlier save is left to fall back on, so the notice must
// not say that what was kept last stays.
TEST_F(BrowserHostTest, AFailedSaveAfterTheBrowserClearedItsStorageSaysNothingIsKept) {
  page.savesWork = false;
  page.storageCleared = true;
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  ASSERT_FALSE(page.notices.empty());
  EXPECT_NE(page.notices.back().find("nothing of it is kept"), std::string::npos);
  EXPECT_EQ(page.notices.back().find("kept last stays"), std::string::npos);
}

TEST_F(BrowserHostTest, EachIssueKeepsAWorkingCopyOfItsOwn) {
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  // Taken now, because Working() points elsewhere once the page has another key.
  const fs::path first = Working();
  ASSERT_TRUE(fs::exists(first / pc::kReaderAtRest));

  // Another issue from the same origin: another key, another working copy.
  { std::ofstream(Published() / "art1.dat") << "Another issue\n"; }
  // A new FakePage drops the first run's script and records, while the files on disk stay for the
  // second run to meet.
  page = FakePage{};
  page.issueFiles = Published();
  page.issueKey = "fedcba9876543210";
  page.Nothing();
  Run();
  EXPECT_EQ(Read(Working() / "art1.dat"), "Another issue\n");
  EXPECT_TRUE(fs::exists(Working() / pc::kReaderAtWork)) << "its own settings, brought to work";
  // The second issue's start must not have written over the first one's articles.
  EXPECT_NE(Read(first / "art1.dat"), "Another issue\n");
  EXPECT_TRUE(fs::exists(first / pc::kReaderAtRest)) << "the first issue's quit stays its own";
}

// The page once kept every issue under one name; its working copy goes on as the issue's whose
// articles it holds, and stays where it was.
TEST_F(BrowserHostTest, TheFormerPagesWorkingCopyIsTakenOverByItsIssueOnly) {
  struct Case {
    const char* name;
    bool sameArticles;
    bool alreadyKept;
    bool takenOver;
  };
  for (const Case& c :
       {Case{"its issue", true, false, true}, Case{"another issue", false, false, false},
        Case{"an issue kept already", true, true, false}}) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so what the case before kept has to go first.
    fs::remove_all(Store());
    const fs::path former = Store() / "issue1";
    fs::create_directories(former);
    fs::copy(Published(), former);
    // Makes the former copy look like one left with its reader at work: only the at-work name
    // exists, and renread finds nothing to rename.
    fs::remove(former / pc::kReaderAtRest);
    { std::ofstream(former / pc::kReaderAtWork) << "the reader's own settings\n"; }
    if (!c.sameArticles) {
      // One differing article out of the five is enough to make it another issue's copy.
      std::ofstream(former / "art5.dat") << "Another article\n";
    }
    if (c.alreadyKept) {
      // A working copy under the issue's own key wins over the former one, even when the articles
      // match.
      fs::create_directories(Working());
      { std::ofstream(Working() / "art1.dat") << "kept here\n"; }
    }
    page = FakePage{};
    page.issueFiles = Published();
    page.Nothing();
    Run();
    EXPECT_EQ(Read(Working() / pc::kReaderAtWork) == "the reader's own settings\n", c.takenOver);
    EXPECT_EQ(Read(former / pc::kReaderAtWork), "the reader's own settings\n") << "left as it was";
  }
}

// The key becomes a directory name under the store, so "../x" would lead out of it and an empty
// key would mean the store itself. Both have to be refused before anything is claimed or opened.
TEST_F(BrowserHostTest, AnIssueThatCannotBeLoadedOrKeptIsSaidAndNothingRuns) {
  struct Case {
    const char* name;
    std::string error;
    std::string key;
    const char* said;
  };
  for (const Case& c :
       {Case{"not loaded", "The issue's files could not be fetched.", "abc", "fetched"},
        Case{"a key that is a path", "", "../x", "damaged"}, Case{"no key", "", "", "damaged"}}) {
    SCOPED_TRACE(c.name);
    page = FakePage{};
    page.issueFiles = Published();
    page.issueError = c.error;
    page.issueKey = c.key;
    Run();
    EXPECT_EQ(page.end, PageEnd::kReport);
    EXPECT_NE(page.endText.find(c.said), std::string::npos) << page.endText;
    // The one request is the load.
    EXPECT_EQ(page.asked.size(), 1u) << "nothing claimed or opened";
    // The list is not emptied between cases, so a program started in an earlier case would show
    // here too.
    EXPECT_TRUE(commandLines.empty());
  }
}

// The link works by pressing the menu's own keys, so the command is the one a reader choosing
// article 3 would start, and it comes after the menu's renread.
TEST_F(BrowserHostTest, ALinkOpensItsArticleOverTheMenuAndEscComesBack) {
  page.query = "?read=3";
  page.Nothing().Key("Escape", "Escape").Nothing();
  Run();
  EXPECT_EQ(commandLines, (std::vector<std::string>{"renread", "browse art3.dat"}));
}

TEST(OpeningLinkTest, ReadAndHelpPressTheMenusKeys) {
  struct Case {
    const char* query;
    std::vector<std::string> codes;
  };
  const std::vector<std::string> none;
  // The menu opens on article 1, so article n takes n - 1 presses of the down arrow and then
  // Enter: two for article 3, none for article 1. Numbers outside 1 to 5 press nothing, "33" is
  // not cut down to 3, and "reader=1" does not pass for "read". Other parameters before it, such
  // as "touch", do no harm.
  for (const Case& c : {
           Case{"?read=1", {"Enter"}},
           Case{"?read=3", {"ArrowDown", "ArrowDown", "Enter"}},
           Case{"?read=5", {"ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"}},
           Case{"?help", {"KeyH"}},
           Case{"?touch&read=2", {"ArrowDown", "Enter"}},
           Case{"?read=0", none},
           Case{"?read=6", none},
           Case{"?read=33", none},
           Case{"?read=", none},
           Case{"?reader=1", none},
           Case{"", none},
       }) {
    std::vector<std::string> codes;
    for (const BrowserKey& key : OpeningKeys(c.query)) codes.emplace_back(key.code);
    EXPECT_EQ(codes, c.codes) << c.query;
  }
}

}  // namespace
}  // namespace host
