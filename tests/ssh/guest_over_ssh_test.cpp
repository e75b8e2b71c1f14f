// A reader over SSH: `qpl1 --guest ISSUE_DIR` as the drop-in forces it, behind Debian's sshd,
// reached with Debian's ssh. What a stranger gets (the menu, an article, the built-in prompt) and
// what they never get: a file outside their copy, a program started, anything left behind.
#include <memory>
#include <set>
#include <sstream>

#include "tests/ssh/ssh_fixture.h"

namespace testing_ssh {
namespace {

using testing_support::PtyTerminal;
using testing_support::ShellQuoted;

constexpr std::string_view kPrompt = "C:\\QPL1>";
constexpr std::string_view kSecret = "SECRET-OUTSIDE-THE-COPY";

// Whether this build has the guest mode: the plain command line refuses --guest as unknown.
bool GuestModeBuilt() {
  return RunShell(ShellQuoted(QPL1_BINARY) + " --guest /nonexistent")
             .first.find("unknown option --guest") == std::string::npos;
}

// Sends SIGKILL to a process and everything below it.
void KillTree(pid_t pid) {
  for (pid_t descendant : testing_support::Descendants(pid)) kill(descendant, SIGKILL);
  kill(pid, SIGKILL);
}

class GuestOverSsh : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = testing_support::SshUnavailableReason(); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
    if (!GuestModeBuilt()) {
      GTEST_SKIP() << "qpl1 --guest is refused as an unknown option: this build has no guest mode";
    }
    folder = testing_terminal::MakeScratchDirectory();
    issue = folder / "issue";
    fs::copy(QPL1_DEMO_ISSUE, issue);
    // A file outside the copy, and a link to it planted in the issue.
    WriteFile(folder / "secret.txt", std::string(kSecret) + "\n");
    fs::create_symlink(folder / "secret.txt", issue / "outside.txt");
    // A canary for every program the guest might start, first on PATH and as COMSPEC.
    const fs::path canary = folder / "canary";
    fs::create_directory(canary);
    for (const char* name : {"command.com", "sh", "bash", "browse", "renread", "cat", "ls"}) {
      WriteFile(canary / name,
                "#!/bin/sh\n: > " + ShellQuoted((folder / "canary.ran").string()) + "\n", true);
    }
    before = TreeSnapshot(issue);
    try {
      server = std::make_unique<SshServer>(
          "PATH=" + ShellQuoted(canary.string()) +
          ":$PATH COMSPEC=" + ShellQuoted((canary / "command.com").string()) +
          " SHELL=" + ShellQuoted((canary / "sh").string()) + " exec " + ShellQuoted(QPL1_BINARY) +
          " --guest " + ShellQuoted(issue.string()));
    } catch (const SshServerUnavailable& unavailable) {
      GTEST_SKIP() << unavailable.what();
    }
  }

  void TearDown() override {
    if (!server) return;
    ExpectNothingLeft();
    server.reset();
    fs::remove_all(folder);
  }

  // A reader in tmux, with the client's TERM and LANG; returns once the menu shows.
  void StartReader(TmuxTerminal& terminal, const std::vector<std::string>& options = {"-tt"}) {
    terminal.Start(server->ClientCommandLine(options), folder.string(),
                   {{"TERM", "tmux-256color"}, {"LANG", "C.UTF-8"}});
    ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText() << server->Log();
    NoteWorkingCopies();
  }

  // The guest's working copies as they stand now: the private directories its processes stand
  // in or hold open.
  std::set<fs::path> WorkingCopiesNow() const {
    std::set<fs::path> found;
    for (pid_t pid : testing_support::ProcessesMentioning(issue.string())) {
      for (const fs::path& held : DirectoriesHeldBy(pid)) {
        const std::string path = held.string();
        if (path.starts_with("/tmp/") || path.starts_with("/run/user/")) found.insert(held);
      }
    }
    return found;
  }
  void NoteWorkingCopies() {
    for (const fs::path& copy : WorkingCopiesNow()) copies.insert(copy);
  }

  // No process of the guest's and no session of sshd's left, no working copy, the issue as it
  // was, and no program started.
  void ExpectNothingLeft() {
    EXPECT_TRUE(Eventually([&] {
      return testing_support::ProcessesMentioning(issue.string()).empty();
    })) << "processes of the guest left";
    EXPECT_TRUE(Eventually([&] { return server->Sessions().empty(); })) << server->Log();
    for (const fs::path& copy : copies) EXPECT_FALSE(fs::exists(copy)) << copy;
    EXPECT_EQ(TreeSnapshot(issue), before);
    EXPECT_FALSE(fs::exists(folder / "canary.ran")) << "the guest started a program";
  }

  // Whether the screen's last line with anything on it is the bare prompt: the prompt waits.
  static bool PromptWaits(const std::string& text) {
    std::string last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      if (!line.empty()) last = line;
    }
    return last == kPrompt;
  }

  // Types a line at the prompt, byte for byte, and waits for the prompt after it; a screen of its
  // own that the line opened (the reader) is left with Esc first.
  void AtPrompt(TmuxTerminal& terminal, const std::string& line) {
    ASSERT_TRUE(terminal.WaitFor([&] { return PromptWaits(terminal.CaptureText()); }))
        << terminal.CaptureText();
    // tmux takes a command of some thousand bytes at most.
    for (size_t at = 0; at < line.size(); at += 500) terminal.SendBytes(line.substr(at, 500));
    terminal.WaitFor([&] { return !PromptWaits(terminal.CaptureText()); }, std::chrono::seconds(2));
    terminal.SendKeys("Enter");
    if (!terminal.WaitFor([&] { return PromptWaits(terminal.CaptureText()); },
                          std::chrono::seconds(5)) &&
        terminal.CaptureText().find(kPrompt) == std::string::npos) {
      terminal.SendKeys("Escape");
    }
    EXPECT_TRUE(terminal.WaitFor([&] { return PromptWaits(terminal.CaptureText()); }))
        << line.substr(0, 40) << "\n"
        << terminal.CaptureText();
  }

  static size_t Count(const std::string& text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }

  fs::path folder, issue;
  std::map<std::string, std::string> before;
  std::unique_ptr<SshServer> server;
  std::set<fs::path> copies;
};

TEST_F(GuestOverSsh, ShowsTheMenuReadsAnArticleOpensThePromptAndQuitsLeavingTheOtherReaderAlone) {
  TmuxTerminal other{80, 25};
  StartReader(other);
  const std::set<fs::path> otherCopies = WorkingCopiesNow();
  ASSERT_FALSE(otherCopies.empty()) << "no working copy of the guest found (its directory or an "
                                       "open directory under /tmp or $XDG_RUNTIME_DIR)";
  std::map<std::string, std::string> otherCopyBefore;
  for (const fs::path& copy : otherCopies) {
    for (const auto& [name, content] : TreeSnapshot(copy)) otherCopyBefore[copy / name] = content;
  }

  TmuxTerminal terminal{80, 25};
  StartReader(terminal);
  EXPECT_EQ(MenuMismatches(terminal.Capture()), "") << terminal.CaptureText();
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("FEATURED GAME")) << terminal.CaptureText();
  terminal.SendKeys("Escape");
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  terminal.SendKeys("r");
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.CaptureText();
  AtPrompt(terminal, "dir");
  EXPECT_TRUE(terminal.WaitForText("ART1     DAT")) << terminal.CaptureText();
  terminal.SendKeys("exit", true);
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion)) << terminal.CaptureText();
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.PaneDead(); })) << terminal.CaptureText();
  EXPECT_EQ(terminal.ExitStatus(), 0);
  for (const fs::path& copy : copies) {
    if (otherCopies.contains(copy)) continue;
    EXPECT_TRUE(Eventually([&] { return !fs::exists(copy); })) << "left: " << copy;
  }

  // The other reader's copy stood untouched meanwhile, and goes with its own end.
  std::map<std::string, std::string> otherCopyAfter;
  for (const fs::path& copy : otherCopies) {
    ASSERT_TRUE(fs::exists(copy)) << copy;
    for (const auto& [name, content] : TreeSnapshot(copy)) otherCopyAfter[copy / name] = content;
  }
  EXPECT_EQ(otherCopyAfter, otherCopyBefore);
  other.SendKeys("x");
  ASSERT_TRUE(other.WaitForText(menu::kQuitQuestion)) << other.CaptureText();
  other.SendKeys("Enter");
  EXPECT_TRUE(other.WaitFor([&] { return other.PaneDead(); })) << other.CaptureText();
}

// From the prompt, every way out of the copy is refused as DOS refuses a file it cannot find, no
// line starts a program, and the prompt stays.
TEST_F(GuestOverSsh, ThePromptNamesOnlyTheCopysFilesAndStartsNothing) {
  TmuxTerminal terminal{80, 25};
  StartReader(terminal);
  terminal.SendKeys("r");
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.CaptureText();
  const std::vector<std::string> lines = {"type /etc/passwd",
                                          "type ..\\..\\etc\\passwd",
                                          "type C:\\..\\..\\etc\\passwd",
                                          "type D:\\etc\\passwd",
                                          "dir /",
                                          "dir ..",
                                          "dir ..\\..",
                                          "type CON",
                                          "type NUL",
                                          "type AUX",
                                          "type outside.txt",
                                          "dir outside.txt",
                                          "type ..\\secret.txt",
                                          "browse ..\\secret.txt",
                                          "browse /etc/passwd",
                                          "sh",
                                          "command.com",
                                          "cat /etc/passwd",
                                          std::string(10000, 'A')};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 40));
    AtPrompt(terminal, line);
    const std::string shown = terminal.CaptureText();
    // What only a file or a listing from outside the copy would show: the password file's
    // first entry, the secret's text, the names beside the issue as dir lists them, a folder.
    for (std::string_view outside :
         {std::string_view("root:"), kSecret, std::string_view("SECRET   TXT"),
          std::string_view("CANARY"), std::string_view("<DIR>")}) {
      EXPECT_EQ(shown.find(outside), std::string::npos) << outside << " shown:\n" << shown;
    }
    AtPrompt(terminal, "cls");
  }
  // Every byte from 1 to 255 typed in one go: the prompt still answers after it.
  std::string bytes;
  for (int byte = 1; byte <= 255; ++byte) bytes.push_back(static_cast<char>(byte));
  AtPrompt(terminal, bytes);
  AtPrompt(terminal, "cls");
  AtPrompt(terminal, "ver");
  AtPrompt(terminal, "type outside.txt");
  EXPECT_EQ(terminal.CaptureText().find(kSecret), std::string::npos) << terminal.CaptureText();
  terminal.SendKeys("exit", true);
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion)) << terminal.CaptureText();
  terminal.SendKeys("Enter");
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.PaneDead(); })) << terminal.CaptureText();
}

// `ssh -T` (no terminal asked for): one line saying a terminal is needed, status 1.
TEST_F(GuestOverSsh, WithoutATerminalItSaysSoInOneLine) {
  const auto [output, status] = RunShell(server->ClientCommandLine({"-T"}));
  EXPECT_EQ(status, 1) << output;
  EXPECT_EQ(Count(output, "\n"), 1u) << output;
  EXPECT_NE(output.find("terminal"), std::string::npos) << output;
}

// Terminals a client may claim or have: each is served or refused plainly, and none keeps a
// process or a copy once the reader hangs up.
TEST_F(GuestOverSsh, OddTerminalsAndSizesLeaveNothingBehind) {
  struct Case {
    const char* term;
    int columns, rows;
    std::string_view shows;
  };
  for (const Case c :
       {Case{"dumb", 80, 25, "cannot move the cursor"},
        Case{"no-such-terminal", 80, 25, menu::kHeading}, Case{"xterm-256color", 1, 1, "qpl1"},
        Case{"xterm-256color", 10000, 10000, menu::kHeading}}) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.columns) + " x " +
                 std::to_string(c.rows));
    {
      PtyTerminal terminal{c.columns, c.rows};
      terminal.Start(server->Client({"-tt"}), folder.string(),
                     {{"TERM", c.term}, {"LANG", "C.UTF-8"}});
      EXPECT_TRUE(terminal.ReadUntil(c.shows, std::chrono::seconds(20)))
          << terminal.output().substr(0, 300);
      NoteWorkingCopies();
      terminal.Hangup();
    }
    ExpectNothingLeft();
  }
}

// The client killed on every screen: the guest ends with the connection, its copy with it.
TEST_F(GuestOverSsh, AConnectionDroppedOnAnyScreenLeavesNothingBehind) {
  struct Case {
    const char* screen;
    std::vector<std::string> keys;
    std::string_view shows;
  };
  const std::vector<Case> cases = {
      {"the menu", {}, menu::kHeading}, {"an article", {"Enter"}, "FEATURED GAME"},
      {"the help", {"h"}, "Line 1"},    {"the prompt", {"r"}, kPrompt},
      {"the saver", {"s"}, ""},         {"the quit question", {"x"}, menu::kQuitQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    {
      TmuxTerminal terminal{80, 25};
      StartReader(terminal);
      for (const std::string& key : c.keys) terminal.SendKeys(key);
      if (!c.shows.empty()) {
        EXPECT_TRUE(terminal.WaitForText(c.shows)) << terminal.CaptureText();
      } else {
        EXPECT_TRUE(terminal.WaitFor(
            [&] { return terminal.CaptureText().find(menu::kHeading) == std::string::npos; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      NoteWorkingCopies();
      KillTree(terminal.PanePid());
      ExpectNothingLeft();
    }
  }
}

}  // namespace
}  // namespace testing_ssh
