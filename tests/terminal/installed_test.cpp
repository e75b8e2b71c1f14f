// The program as a person gets it from `cmake --install`: a fresh prefix, the demo issue copied out
// of share/, the companions found in libexec/ and nowhere else, and the default command
// interpreter (no COMSPEC, SHELL=/bin/sh).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStatusMark = "qpl1-status=";
// The reader's first screen shows the lines after the title line, 23 of them.
constexpr size_t kFirstScreenLines = 23;
constexpr size_t kShortestDistinctiveLine = 30;
constexpr std::string_view kDesktopEntry = "share/applications/org.quillmoor.qpl1.desktop";

int ExitStatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// Runs `command` by /bin/sh; its exit status, with what it printed on both outputs in `output`.
int RunCapturing(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  return ExitStatusOf(pclose(pipe));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsPlainProse(std::string_view line) {
  if (line.size() < kShortestDistinctiveLine) return false;
  if (!std::isalpha(static_cast<unsigned char>(line.front()))) return false;
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\t') return false;
  }
  return true;
}

// A line of running text that the reader shows on its first screen of `file`, taken from the file
// itself so the check follows the issue's text. Plain ASCII, so it reads the same whatever the
// file's character set; empty when the first screen has none.
std::string FirstScreenProseLine(const fs::path& file) {
  const std::vector<std::string> lines = LinesOf(ReadFile(file));
  for (size_t index = 1; index < lines.size() && index <= kFirstScreenLines; ++index) {
    std::string line = lines[index];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (IsPlainProse(line)) return line;
  }
  return "";
}

std::string ArticleFile(int article) {
  return "art" + std::to_string(article) + ".dat";
}

class InstalledShell : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = MakeScratchDirectory();
    prefix = scratch / "prefix";
    std::string output;
    ASSERT_EQ(
        RunCapturing(ShellQuote(QPL1_CMAKE_COMMAND) + " --install " + ShellQuote(QPL1_BUILD_DIR) +
                         " --prefix " + ShellQuote(prefix.string()),
                     output),
        0)
        << output;
    issue = scratch / "issue1";
    fs::copy(prefix / "share/qpl1/issue1", issue, fs::copy_options::recursive);
  }

  void TearDown() override {
    // A failed case keeps its tree for a look afterwards.
    if (!HasFailure()) fs::remove_all(scratch);
  }

  fs::path InstalledShellProgram() const { return prefix / "bin/qpl1"; }

  // Starts the shell in the issue's directory with only the system's directories on PATH, so the
  // reader and renread can come from nowhere but the installed libexec. A shell starts it and
  // stays, as a person's prompt would, and shows its exit status: the terminal keeps what the
  // program wrote last (a pane whose process has ended may drop its final output).
  void Start(TmuxTerminal& terminal, const fs::path& program) const {
    StartCommand(terminal, ShellQuote(program.string()), issue, {});
  }

  // Runs `command`, a line for /bin/sh, in `directory` likewise; `environment` adds to the
  // prompt's variables or replaces them.
  static void StartCommand(TmuxTerminal& terminal, const std::string& command,
                           const fs::path& directory,
                           const std::map<std::string, std::string>& environment) {
    const std::string prompt = command + "; echo " + std::string(kStatusMark) + "$?; sleep 60";
    std::map<std::string, std::string> variables = {
        {"SHELL", "/bin/sh"},      {"PATH", "/usr/bin:/bin"}, {"COLORTERM", "truecolor"},
        {"TERM", "tmux-256color"}, {"LANG", "C.UTF-8"},       {"LC_ALL", "C.UTF-8"}};
    for (const auto& [name, value] : environment) variables[name] = value;
    terminal.Start("env -u COMSPEC -u QPL1_ISSUE_DIR /bin/sh -c " + ShellQuote(prompt),
                   directory.string(), variables);
  }

  // The program's exit status as the prompt showed it, -1 before it ended.
  static int ExitStatusShown(const TmuxTerminal& terminal) {
    const std::string text = terminal.CaptureText();
    const size_t mark = text.find(kStatusMark);
    if (mark == std::string::npos) return -1;
    return std::atoi(text.c_str() + mark + kStatusMark.size());
  }

  static bool Shows(const TmuxTerminal& terminal, std::string_view text) {
    return terminal.CaptureText().find(text) != std::string::npos;
  }

  static bool MenuShows(const TmuxTerminal& terminal) { return Shows(terminal, menu::kHeading); }

  // Opens a file in the reader with `key` from the menu, checks that its text shows, and leaves
  // the reader with Esc, back to the menu.
  static void ReadAndLeave(TmuxTerminal& terminal, const std::string& key, const fs::path& file) {
    const std::string line = FirstScreenProseLine(file);
    ASSERT_FALSE(line.empty()) << file << " has no plain line on its first screen";
    terminal.SendKeys(key);
    ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, line); }))
        << "waiting for \"" << line << "\"\n"
        << terminal.CaptureText();
    terminal.SendKeys("Escape");
    ASSERT_TRUE(terminal.WaitFor([&] { return MenuShows(terminal) && !Shows(terminal, line); }))
        << terminal.CaptureText();
  }

  static void QuitConfirmed(TmuxTerminal& terminal) {
    terminal.SendKeys("x");
    ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion)) << terminal.CaptureText();
    terminal.SendKeys("Enter");
    ASSERT_TRUE(terminal.WaitFor([&] { return ExitStatusShown(terminal) >= 0; }))
        << terminal.CaptureText();
  }

  void ExpectReaderAtWork() const {
    EXPECT_TRUE(fs::exists(issue / "browse.com"));
    EXPECT_FALSE(fs::exists(issue / "reader.vol"));
  }

  void ExpectReaderAtRest() const {
    EXPECT_TRUE(fs::exists(issue / "reader.vol"));
    EXPECT_FALSE(fs::exists(issue / "browse.com"));
  }

  fs::path scratch;
  fs::path prefix;
  fs::path issue;
};

TEST_F(InstalledShell, ReadsEveryArticleAndTheManualThenQuitsWithTheReaderAtRest) {
  TmuxTerminal terminal{80, 25};
  Start(terminal, InstalledShellProgram());
  ASSERT_TRUE(terminal.WaitFor([&] { return MenuShows(terminal); })) << terminal.CaptureText();
  ExpectReaderAtWork();

  for (int article = 1; article <= menu::kArticleCount; ++article) {
    SCOPED_TRACE(ArticleFile(article));
    // Each return to the menu puts the bar back on the first article.
    ASSERT_TRUE(terminal.WaitFor([&] { return BarOn(terminal.Capture(), 1); }))
        << terminal.CaptureText();
    for (int step = 2; step <= article; ++step) {
      terminal.SendKeys("Down");
      ASSERT_TRUE(terminal.WaitFor([&] { return BarOn(terminal.Capture(), step); }));
    }
    ASSERT_NO_FATAL_FAILURE(ReadAndLeave(terminal, "Enter", issue / ArticleFile(article)));
  }
  {
    SCOPED_TRACE("manual.doc");
    ASSERT_NO_FATAL_FAILURE(ReadAndLeave(terminal, "h", issue / "manual.doc"));
  }

  ASSERT_NO_FATAL_FAILURE(QuitConfirmed(terminal));
  EXPECT_EQ(ExitStatusShown(terminal), 0);
  EXPECT_TRUE(Shows(terminal, menu::kFarewellBanner)) << terminal.CaptureText();
  ExpectReaderAtRest();
}

TEST_F(InstalledShell, NextStartMakesTheReaderReadyAgain) {
  {
    TmuxTerminal first{80, 25};
    Start(first, InstalledShellProgram());
    ASSERT_TRUE(first.WaitFor([&] { return MenuShows(first); })) << first.CaptureText();
    ASSERT_NO_FATAL_FAILURE(QuitConfirmed(first));
    ASSERT_EQ(ExitStatusShown(first), 0);
  }
  ExpectReaderAtRest();

  TmuxTerminal second{80, 25};
  Start(second, InstalledShellProgram());
  ASSERT_TRUE(second.WaitFor([&] { return MenuShows(second); })) << second.CaptureText();
  ExpectReaderAtWork();
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(second, "Enter", issue / ArticleFile(1)));
  ASSERT_NO_FATAL_FAILURE(QuitConfirmed(second));
  EXPECT_EQ(ExitStatusShown(second), 0);
  ExpectReaderAtRest();
}

// A person may put the shell on PATH through a link of their own: the companions are found from
// where the program really lies, not from the name it was started by.
TEST_F(InstalledShell, StartedThroughALinkElsewhereStillFindsItsCompanions) {
  const fs::path links = scratch / "links";
  fs::create_directories(links);
  fs::create_symlink(InstalledShellProgram(), links / "qpl1");

  TmuxTerminal terminal{80, 25};
  Start(terminal, links / "qpl1");
  ASSERT_TRUE(terminal.WaitFor([&] { return MenuShows(terminal); })) << terminal.CaptureText();
  ExpectReaderAtWork();
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(terminal, "h", issue / "manual.doc"));
  ASSERT_NO_FATAL_FAILURE(QuitConfirmed(terminal));
  EXPECT_EQ(ExitStatusShown(terminal), 0);
}

// The words of the installed desktop entry's command, as a desktop runs it.
std::vector<std::string> DesktopEntryCommand(const fs::path& entry) {
  for (const std::string& line : LinesOf(ReadFile(entry))) {
    if (!line.starts_with("Exec=")) continue;
    std::vector<std::string> words;
    std::istringstream split(line.substr(5));
    for (std::string word; split >> word;) words.push_back(word);
    return words;
  }
  return {};
}

// What a person gets from the desktop's menu: the entry's command, found on PATH as a desktop
// finds it, opens the demo issue in a working copy under the data home, the installed demo left
// as it was. The window needs a display and is tested on its own; here the command runs without
// --window, in a terminal.
TEST_F(InstalledShell, TheDesktopEntryOpensTheDemoIssue) {
  const fs::path entry = prefix / kDesktopEntry;
  ASSERT_TRUE(fs::exists(entry));
  std::vector<std::string> command = DesktopEntryCommand(entry);
  ASSERT_EQ(command, (std::vector<std::string>{"qpl1", "--demo", "--window"}));
  command.pop_back();

  const fs::path dataHome = scratch / "data";
  const fs::path workingCopy = dataHome / "qpl1/issue1";
  fs::create_directories(scratch / "home");
  TmuxTerminal terminal{80, 25};
  StartCommand(terminal, command[0] + " " + command[1], scratch / "home",
               {{"PATH", (prefix / "bin").string() + ":/usr/bin:/bin"},
                {"HOME", (scratch / "home").string()},
                {"XDG_DATA_HOME", dataHome.string()}});
  ASSERT_TRUE(terminal.WaitFor([&] { return MenuShows(terminal); })) << terminal.CaptureText();
  EXPECT_TRUE(fs::exists(workingCopy / "browse.com"));
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(terminal, "h", workingCopy / "manual.doc"));
  ASSERT_NO_FATAL_FAILURE(QuitConfirmed(terminal));
  EXPECT_EQ(ExitStatusShown(terminal), 0);
  EXPECT_TRUE(fs::exists(workingCopy / "reader.vol"));
  EXPECT_FALSE(fs::exists(prefix / "share/qpl1/issue1/browse.com"));
  EXPECT_TRUE(fs::exists(prefix / "share/qpl1/issue1/reader.vol"));
}

// Refused before the shell starts, so the terminal is never taken and the demo never changes.
TEST_F(InstalledShell, DemoRefusesAWorkingCopyInsideTheInstalledDemo) {
  const fs::path demo = prefix / "share/qpl1/issue1";
  std::string output;
  EXPECT_EQ(RunCapturing("QPL1_ISSUE_DIR=" + ShellQuote((demo / "mine").string()) + " " +
                             ShellQuote(InstalledShellProgram().string()) + " --demo",
                         output),
            1);
  EXPECT_NE(output.find("lies inside the demo issue"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(demo / "mine"));
}

// A start that cannot run (here with neither a terminal nor a display) is refused before the
// working copy is touched, and a directory holding files the demo did not put there is refused
// even where the shell could run: nothing of the person's is overwritten.
TEST_F(InstalledShell, DemoTouchesNothingBeforeItCanRunNorWhatItDidNotPutThere) {
  const fs::path mine = scratch / "mine";
  fs::create_directories(mine);
  WriteFile(mine / "art1.dat", "MINE\n");
  const std::string demo = ShellQuote(InstalledShellProgram().string()) + " --demo";
  const std::string issueDirectory = "QPL1_ISSUE_DIR=" + ShellQuote(mine.string());
  std::string output;
  EXPECT_EQ(RunCapturing("env -u DISPLAY -u WAYLAND_DISPLAY " + issueDirectory + " setsid " + demo +
                             " </dev/null",
                         output),
            1);
  EXPECT_NE(output.find("no terminal"), std::string::npos) << output;
  EXPECT_EQ(ReadFile(mine / "art1.dat"), "MINE\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(mine), fs::directory_iterator()), 1)
      << "the demo's files were laid";

  TmuxTerminal terminal{80, 25};
  StartCommand(terminal, issueDirectory + " " + demo, scratch, {});
  ASSERT_TRUE(terminal.WaitForText(std::string(kStatusMark) + "1")) << terminal.CaptureText();
  const std::string shown = terminal.Tmux("capture-pane -t test -p -J");
  EXPECT_NE(shown.find("art1.dat' is not the demo's own"), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(mine / "art1.dat"), "MINE\n");
}

TEST_F(InstalledShell, TheDesktopEntryIsValid) {
  std::string output;
  if (RunCapturing("command -v desktop-file-validate", output) != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils: scripts/setup "
                    "--tests installs it)";
  }
  EXPECT_EQ(RunCapturing("desktop-file-validate " + ShellQuote((prefix / kDesktopEntry).string()),
                         output),
            0)
      << output;
  EXPECT_EQ(output, "");
}

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  if (png.size() < 24 || !png.starts_with(kSignature) || png.substr(12, 4) != "IHDR") return {};
  const auto number = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<uint8_t>(png[i]);
    return value;
  };
  return {number(16), number(20)};
}

// The icon the entry names lies in the icon theme at each size it is drawn in.
TEST_F(InstalledShell, TheDesktopEntrysIconIsInstalledAtEachSize) {
  std::string icon;
  for (const std::string& line : LinesOf(ReadFile(prefix / kDesktopEntry))) {
    if (line.starts_with("Icon=")) icon = line.substr(5);
  }
  ASSERT_EQ(icon, "qpl1");
  const struct {
    const char* folder;
    uint32_t side;
  } sizes[] = {{"72x72@2", 144}, {"72x72", 72}, {"48x48", 48}};
  for (const auto& size : sizes) {
    const fs::path file = prefix / "share/icons/hicolor" / size.folder / "apps" / (icon + ".png");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(PngSize(ReadFile(file)), std::make_pair(size.side, size.side)) << file;
  }
}

// The page as installed: every request known to the formatter, so `man` shows all of it.
TEST_F(InstalledShell, ManualPageFormatsWithoutWarnings) {
  std::string output;
  if (RunCapturing("command -v groff", output) != 0)
    GTEST_SKIP()
        << "groff is not installed (groff-base, which scripts/setup --tests installs with man-db)";
  const fs::path page = prefix / "share/man/man6/qpl1.6.gz";
  ASSERT_TRUE(fs::exists(page));
  EXPECT_EQ(
      RunCapturing("gzip -dc " + ShellQuote(page.string()) + " | groff -man -ww -z -Tutf8", output),
      0);
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace testing_terminal
