// qpl1 --guest in tmux: the menu, the built-in prompt confined to the reader's copy, no process
// ever started, and the copy gone at every end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Every file of the issue and its bytes, to see that the guest only read it.
std::map<std::string, std::string> Files(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                     : ReadFile(entry.path());
  }
  return files;
}

size_t CopiesIn(const fs::path& runtime) {
  size_t copies = 0;
  for (const auto& entry : fs::directory_iterator(runtime)) {
    if (entry.path().filename().string().starts_with("qpl1-guest-")) ++copies;
  }
  return copies;
}

constexpr const char* kStatusMark = "GUEST STATUS ";

class GuestInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(fs::path(QPL1_SOURCE_DIR) / "issue1")) {
      fs::copy_file(entry.path(), issue_ / entry.path().filename());
    }
    WriteFile(outside_ / "kept.txt", "SECRET\n");
    fs::create_symlink(outside_ / "kept.txt", issue_ / "link.txt");
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    // Whatever a guest might start, on PATH and as COMSPEC and SHELL, leaves a mark.
    const std::string canary =
        "#!/bin/sh\necho \"$0 $*\" >> '" + (canary_ / "ran").string() + "'\n";
    for (const char* name : {"sh", "bash", "dash", "command.com", "browse", "renread", "qpl1"}) {
      WriteFile(canary_ / name, canary, true);
    }
    before_ = Files(issue_);
  }

  // Starts the guest; `thenStatus` runs it under a shell that shows its status after it and keeps
  // the pane, so its last screen stays, else in the pane's own process (the pane's pid is the
  // guest's).
  void Start(const std::string& program, const std::string& arguments = "",
             bool thenStatus = false) {
    const std::string guest =
        ShellQuote(program) + " --guest " + ShellQuote(issue_.string()) + arguments;
    tmux_.Start(thenStatus ? "/bin/sh -c " +
                                 ShellQuote(guest + "; echo " + kStatusMark + "$?; /bin/sleep 60")
                           : guest,
                scratch_.string(),
                {{"TERM", "xterm-256color"},
                 {"LANG", "C.UTF-8"},
                 {"PATH", canary_.string()},
                 {"COMSPEC", (canary_ / "command.com").string()},
                 {"SHELL", (canary_ / "sh").string()},
                 {"HOME", outside_.string()},
                 {"XDG_RUNTIME_DIR", runtime_.string()},
                 {"SSH_CONNECTION", "127.0.0.1 50000 127.0.0.1 22"},
                 {"SSH_ORIGINAL_COMMAND", "cat /etc/passwd"},
                 {"LC_TERMINAL", "iTerm2"},
                 {"COLORTERM", "truecolor"}});
  }

  void TypeLine(const std::string& line) {
    tmux_.SendKeys(ShellQuote(line), true);
    tmux_.SendKeys("Enter");
  }

  // Waits for the farewell and the guest's status, shown after it.
  void ExpectFarewellAndStatus0() {
    EXPECT_TRUE(tmux_.WaitForText(std::string(kStatusMark) + "0")) << tmux_.CaptureText();
    const std::string shown = tmux_.CaptureText();
    EXPECT_NE(shown.find(menu::kFarewellBanner), std::string::npos) << shown;
  }

  // Nothing of the guest is left, nothing was started, and the issue is as it was.
  void ExpectNothingLeft() {
    EXPECT_TRUE(tmux_.WaitFor([&] { return CopiesIn(runtime_) == 0; }));
    EXPECT_FALSE(fs::exists(canary_ / "ran")) << ReadFile(canary_ / "ran");
    EXPECT_EQ(Files(issue_), before_);
  }

  fs::path scratch_ = MakeScratchDirectory();
  fs::path issue_ = MakeScratchDirectory();
  fs::path outside_ = MakeScratchDirectory();
  fs::path runtime_ = MakeScratchDirectory();
  fs::path canary_ = MakeScratchDirectory();
  std::map<std::string, std::string> before_;
  TmuxTerminal tmux_{80, 25};
};

TEST_F(GuestInTmux, ServesTheMenuAPromptConfinedToItsCopyAndQuitsLeavingNothing) {
  Start(QPL1_BINARY, "", true);
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));
  EXPECT_EQ(CopiesIn(runtime_), 1u);
  // An article, and back.
  tmux_.SendKeys("Enter");
  ASSERT_TRUE(
      tmux_.WaitFor([&] { return tmux_.CaptureText().find(menu::kHeading) == std::string::npos; }));
  tmux_.SendKeys("Escape");
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));

  tmux_.SendKeys("r");
  ASSERT_TRUE(tmux_.WaitForText("Type EXIT to return to the issue."));
  TypeLine("dir");
  ASSERT_TRUE(tmux_.WaitForText("file(s)"));
  EXPECT_NE(tmux_.CaptureText().find("ART1     DAT"), std::string::npos);
  EXPECT_EQ(tmux_.CaptureText().find("LINK"), std::string::npos);
  TypeLine("cls");
  TypeLine("type /etc/passwd");
  ASSERT_TRUE(tmux_.WaitForText("Path not found - /ETC/PASSWD"));
  TypeLine("type link.txt");
  ASSERT_TRUE(tmux_.WaitForText("File not found - LINK.TXT")) << tmux_.CaptureText();
  TypeLine("dir ..");
  ASSERT_TRUE(tmux_.WaitForText("Path not found\n"));
  const std::string shown = tmux_.CaptureText();
  EXPECT_EQ(shown.find("SECRET"), std::string::npos);
  EXPECT_EQ(shown.find("root:"), std::string::npos);
  TypeLine("exit");
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));

  tmux_.SendKeys("x");
  ASSERT_TRUE(tmux_.WaitForText(menu::kQuitQuestion));
  tmux_.SendKeys("Enter");
  ExpectFarewellAndStatus0();
  ExpectNothingLeft();
}

TEST_F(GuestInTmux, AHangUpLeavesNothing) {
  Start(QPL1_BINARY);
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));
  tmux_.SendKeys("r");
  ASSERT_TRUE(tmux_.WaitForText("Type EXIT to return to the issue."));
  const int keeper = tmux_.PanePid();
  // The terminal goes away under the prompt, as a dropped connection takes it.
  tmux_.Tmux("kill-pane -t test");
  EXPECT_TRUE(tmux_.WaitFor([&] { return kill(keeper, 0) != 0 && CopiesIn(runtime_) == 0; }));
  EXPECT_FALSE(fs::exists(canary_ / "ran"));
  EXPECT_EQ(Files(issue_), before_);
}

TEST_F(GuestInTmux, SigtermInTheReaderLeavesNothing) {
  Start(QPL1_BINARY);
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));
  tmux_.SendKeys("Enter");
  ASSERT_TRUE(
      tmux_.WaitFor([&] { return tmux_.CaptureText().find(menu::kHeading) == std::string::npos; }));
  kill(tmux_.PanePid(), SIGTERM);
  EXPECT_TRUE(tmux_.WaitFor([&] { return tmux_.PaneDead(); }));
  ExpectNothingLeft();
}

TEST_F(GuestInTmux, TimeWithoutAKeyOrInAllEndsWithTheFarewell) {
  // 1.5 s without a key: the farewell, wherever the reader stands (here the saver's picture).
  Start(QPL1_GUEST_BOUNDS, " 1500 60000", true);
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));
  tmux_.SendKeys("s");
  const auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(tmux_.WaitForText(kStatusMark));
  EXPECT_GE(std::chrono::steady_clock::now() - since, milliseconds(1400));
  ExpectFarewellAndStatus0();
  ExpectNothingLeft();
}

TEST_F(GuestInTmux, KeysDoNotKeepASessionPastItsWholeBound) {
  Start(QPL1_GUEST_BOUNDS, " 1500 3000", true);
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));
  const auto since = std::chrono::steady_clock::now();
  while (tmux_.CaptureText().find(kStatusMark) == std::string::npos &&
         std::chrono::steady_clock::now() - since < std::chrono::seconds(10)) {
    tmux_.SendKeys("Down");
    std::this_thread::sleep_for(milliseconds(300));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - since, milliseconds(2500));
  ExpectFarewellAndStatus0();
  ExpectNothingLeft();
}

TEST_F(GuestInTmux, AnErrorReportLeavesNothing) {
  // Without the reader's settings the quit's rename fails: the program's error report.
  fs::remove(issue_ / "reader.vol");
  fs::remove(issue_ / "browse.com");
  before_ = Files(issue_);
  Start(QPL1_BINARY, "", true);
  ASSERT_TRUE(tmux_.WaitForText(menu::kHeading));
  tmux_.SendKeys("x");
  ASSERT_TRUE(tmux_.WaitForText(menu::kQuitQuestion));
  tmux_.SendKeys("Enter");
  ASSERT_TRUE(tmux_.WaitForText(menu::kHitAnyKey)) << tmux_.CaptureText();
  // The report takes no key typed ahead of it: keys until it has taken one.
  ASSERT_TRUE(tmux_.WaitFor([&] {
    tmux_.SendKeys("Enter");
    std::this_thread::sleep_for(milliseconds(200));
    return tmux_.CaptureText().find(kStatusMark) != std::string::npos;
  })) << tmux_.CaptureText();
  ExpectNothingLeft();
}

TEST_F(GuestInTmux, ATerminalThatCannotShowItIsRefusedInOneLineBeforeAnyCopy) {
  const std::string guest = ShellQuote(QPL1_BINARY) + " --guest " + ShellQuote(issue_.string());
  tmux_.Start(
      "/bin/sh -c " + ShellQuote(guest + " 2>&1; echo " + kStatusMark + "$?; /bin/sleep 60"),
      scratch_.string(), {{"TERM", "dumb"}, {"XDG_RUNTIME_DIR", runtime_.string()}});
  ASSERT_TRUE(tmux_.WaitForText(kStatusMark)) << tmux_.CaptureText();
  const std::string shown = tmux_.CaptureText();
  EXPECT_NE(shown.find(std::string(kStatusMark) + "1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("qpl1: this terminal (TERM=dumb) cannot move the cursor"), std::string::npos)
      << shown;
  EXPECT_EQ(CopiesIn(runtime_), 0u);
}

TEST_F(GuestInTmux, WithoutATerminalItSaysSoInOneLine) {
  const fs::path said = scratch_ / "said";
  // As `ssh -T` runs it: no terminal at all.
  const std::string command = "XDG_RUNTIME_DIR=" + ShellQuote(runtime_.string()) + " setsid -w " +
                              ShellQuote(QPL1_BINARY) + " --guest " + ShellQuote(issue_.string()) +
                              " </dev/null >/dev/null 2>" + ShellQuote(said.string());
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = ReadFile(said);
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_NE(text.find("no terminal"), std::string::npos) << text;
  EXPECT_EQ(CopiesIn(runtime_), 0u);
}

}  // namespace
}  // namespace testing_terminal
