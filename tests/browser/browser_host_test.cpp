#include "hosts/browser/browser_host.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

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
  explicit IssueDos(std::function<bool()> save) : save_(std::move(save)) {}
  pc::DosError RunCommandLine(std::string_view line) override {
    if (line == "renread") RenameFile(pc::kReaderAtRest, pc::kReaderAtWork);
    return pc::DosError::kNone;
  }
  pc::DosError RenameFile(std::string_view from, std::string_view to) override {
    if (!fs::exists(from)) return pc::DosError::kFileNotFound;
    if (fs::exists(to)) return pc::DosError::kFileAlreadyExists;
    fs::rename(from, to);
    save_();
    return pc::DosError::kNone;
  }

 private:
  std::function<bool()> save_;
};

class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("QPL1_TEST_TMP");
    root_ = fs::path(tmp != nullptr ? tmp : "/tmp") /
            ("browser-host-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(fs::path(QPL1_SOURCE_DIR) / "issue1", root_ / "built-in");
    saved_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(saved_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Working() const { return root_ / "work"; }

  void Run(const std::function<void(console::Console&)>& program = shell::RunMainMenu) {
    try {
      RunInPage(page, program,
                {.builtInIssue = (root_ / "built-in").string(),
                 .workingCopy = Working().string(),
                 .textFont = pc::GlyphSet(9, 16),
                 .dos = [](PageDosContext context) -> std::unique_ptr<pc::DosServices> {
                   return std::make_unique<IssueDos>(context.saveWorkingCopy);
                 }});
    } catch (const PageScriptEnded&) {
    }
  }

  FakePage page;

 private:
  fs::path root_;
  fs::path saved_;
};

TEST_F(BrowserHostTest, TheIdleMenuRestsWithNoDeadline) {
  page.Nothing().Nothing().Nothing();
  Run();
  ASSERT_FALSE(page.lines.empty());
  EXPECT_EQ(page.lines.front().first, 0);
  EXPECT_EQ(page.lines.front().count, 400);
  EXPECT_EQ(page.lines.front().width, 720);
  ASSERT_EQ(page.rests.size(), 4u);
  for (const auto& rest : page.rests) EXPECT_FALSE(rest.has_value());
  EXPECT_TRUE(page.input == nullptr) << "the page takes no keys once the program has gone";
}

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
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  ASSERT_EQ(page.end, PageEnd::kFarewell);
  EXPECT_EQ(page.endText, "");
  EXPECT_TRUE(page.canvas == page.lastFrame) << "the farewell's lines were all shown";
  EXPECT_TRUE(fs::exists(Working() / pc::kReaderAtRest));
  EXPECT_FALSE(fs::exists(Working() / pc::kReaderAtWork));
  // The working copy made, then each rename (renread's, the quit's) saved.
  EXPECT_EQ(page.asked, (std::vector<std::string>{"claim", "open " + Working().string(), "save",
                                                  "save", "save"}));
}

TEST_F(BrowserHostTest, KeysTypedDuringTheQuitsSaveLeaveTheLastScreenResting) {
  page.duringSave = [](PageInput& input) {
    input.KeyDown({.code = "KeyA", .key = "a"});
    input.KeyDown({.code = "Enter", .key = "Enter"});
  };
  page.Key("KeyX", "x").Key("Enter", "Enter");
  // The hold rests once the script is used up; a hold that spins never gets there.
  auto run = std::async(std::launch::async, [this] { Run(); });
  if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the last screen's hold never rests";
    std::_Exit(1);
  }
  EXPECT_EQ(page.end, PageEnd::kFarewell);
}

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
  const std::string expected = screen_fixture::HeadlessReportOf(failing);
  ASSERT_FALSE(expected.empty());
  page.Nothing().Key("Space", " ");  // the pause before the report's key wait, then its key
  Run(failing);
  EXPECT_EQ(page.end, PageEnd::kReport);
  EXPECT_EQ(page.endText, expected);
}

TEST_F(BrowserHostTest, TheSaverIsPacedAndOwnsThePointer) {
  page.Key("KeyS", "s").Nothing().Nothing().Nothing().Key("Escape", "Escape").Nothing();
  Run();
  ASSERT_GE(page.pointerOwned.size(), 2u);
  EXPECT_TRUE(page.pointerOwned[0]);
  EXPECT_FALSE(page.pointerOwned[1]);
  // The rests between the saver's passes have deadlines of a pass or less.
  ASSERT_GE(page.rests.size(), 5u);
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
  EXPECT_EQ(seen[0].find("\u2588"), std::string::npos);
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), '\n'), 25);
  EXPECT_EQ(seen[0].find(" \n"), std::string::npos) << "no blanks at the ends of rows";
  EXPECT_EQ(seen[1], "") << "the saver's picture has no text";
  EXPECT_EQ(seen[2], seen[0]);
}

// What a screen reader is told as the person moves: the screen's title and highlight, the bar's
// entry and place, the question and its highlighted choice.
TEST_F(BrowserHostTest, TheScreenReaderIsToldOfANewScreenAndOfTheHighlightMoved) {
  std::vector<std::string> heard;  // the last news of each step
  std::vector<std::string> shown;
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
  EXPECT_EQ(heard[1], "Editorial - Electronic Magazines, 3 of 5");
  EXPECT_NE(shown[1].find("Editorial - Electronic Magazines (selected)\n"), std::string::npos);
  EXPECT_EQ(shown[1].find("Featured Game - Ironveil: Last Ember (selected)"), std::string::npos);
  EXPECT_EQ(heard[2], "Quit. Are you sure you want to quit? <Y>");
  EXPECT_EQ(heard[3], "<N>");
  EXPECT_EQ(heard[4],
            "Quillmoor Playletter Main Menu. Featured Game - Ironveil: Last Ember, 1 of 5");
}

TEST_F(BrowserHostTest, APointerMoveEndsTheSaver) {
  page.Key("KeyS", "s")
      .Nothing()
      .Then([](PageInput& input) { input.PointerAt(0.5, 0.5); })
      .Nothing();
  Run();
  ASSERT_GE(page.pointerOwned.size(), 2u);
  EXPECT_FALSE(page.pointerOwned[1]);
}

TEST_F(BrowserHostTest, TheTextInputHasTheFocusOnlyWhileAPromptShowsItsCursor) {
  page.Key("KeyA", "a").Key("KeyB", "b").Nothing();
  Run([](console::Console& console) {
    console.ReadKey();
    console.display().SetCursorVisible(true);  // a DOS prompt
    console.ReadKey();
    console.display().SetCursorVisible(false);
    console.ReadKey();
  });
  EXPECT_EQ(page.textEntry, (std::vector<bool>{true, false}));
}

TEST_F(BrowserHostTest, AnotherTabsIssueIsWaitedForNotLoaded) {
  page.otherTabHasIt = true;
  page.Nothing();
  Run();
  ASSERT_GE(page.asked.size(), 3u);
  EXPECT_EQ(page.asked[0], "claim");
  EXPECT_EQ(page.asked[1], "wait");
  EXPECT_EQ(page.asked[2], "open " + Working().string());
  ASSERT_FALSE(page.notices.empty());
  EXPECT_NE(page.notices.front().find("another tab"), std::string::npos);
}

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

TEST_F(BrowserHostTest, AFailedSaveAfterTheBrowserClearedItsStorageSaysNothingIsKept) {
  page.savesWork = false;
  page.storageCleared = true;
  page.Key("KeyX", "x").Key("Enter", "Enter");
  Run();
  ASSERT_FALSE(page.notices.empty());
  EXPECT_NE(page.notices.back().find("nothing of it is kept"), std::string::npos);
  EXPECT_EQ(page.notices.back().find("kept last stays"), std::string::npos);
}

}  // namespace
}  // namespace host
