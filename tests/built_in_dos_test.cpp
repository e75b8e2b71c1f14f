#include "hosts/common/built_in_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <new>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "companions/reader/reader.h"
#include "hosts/browser/look_then_rename.h"
#include "hosts/common/dos_files.h"
#include "hosts/headless/headless_host.h"
#include "pc/bios_key.h"
#include "pc/issue_files.h"
#include "shell/main_menu.h"
#include "tests/screen_fixture.h"
#include "tests/support/menu_text.h"

namespace {

namespace fs = std::filesystem;
using console::Console;
using host::BuiltInDos;
using host::BuiltInDosOptions;
using host::HeadlessHost;
using host::RunOutcome;
using pc::BiosKey;
using pc::DosError;
using screen_fixture::TempDirectory;
using Files = std::map<std::string, std::string>;

constexpr std::string_view kVersion = "qpl1 1.0";
constexpr std::string_view kPrompt = "C:\\QPL1>";

// Commands reach the page's DOS services, which need the console the host builds first.
class LaterDos : public pc::DosServices {
 public:
  pc::DosServices* target = nullptr;
  DosError RunCommandLine(std::string_view line) override { return target->RunCommandLine(line); }
  DosError RenameFile(std::string_view oldName, std::string_view newName) override {
    return target->RenameFile(oldName, newName);
  }
};

// A headless PC whose DOS is the page's, working in a temporary directory of real files (the
// current directory for the test's length, as the page's is its working copy).
class BuiltInDosTest : public ::testing::Test {
 protected:
  BuiltInDosTest() : host_(Settings(later_)) {}

  void SetUp() override {
    before_ = fs::current_path();
    fs::current_path(directory_.path());
  }
  void TearDown() override { fs::current_path(before_); }

  static host::HeadlessSettings Settings(LaterDos& dos) {
    host::HeadlessSettings settings = screen_fixture::WithRealDos(dos);
    settings.randomValues = std::vector<float>{0.0f};
    return settings;
  }

  // The page's DOS with these programs and a save that is counted and answers `saves`.
  BuiltInDos& Dos(std::vector<host::BuiltInProgram> programs = {}) {
    BuiltInDosOptions options{.programs = std::move(programs),
                              .rename = host::LookThenRename,
                              .saveWorkingCopy =
                                  [this] {
                                    ++saveCalls_;
                                    return savesWork_;
                                  },
                              .version = std::string(kVersion)};
    dos_.emplace(host_.console(), std::move(options));
    later_.target = &*dos_;
    return *dos_;
  }

  void Type(std::string_view text) {
    for (char c : text) host_.Char(c);
  }
  void TypeLine(std::string_view text) {
    Type(text);
    host_.Char('\r');
  }

  // Runs the empty command line (the session) after `keys` were scripted; true when it came back.
  bool RunSession() {
    if (!dos_) Dos();
    bool back = false;
    outcome_ = host_.Run([&](Console& console) {
      console.RunCommand("");
      back = true;
    });
    return back;
  }

  RunOutcome RunLine(std::string_view line) {
    if (!dos_) Dos();
    return host_.Run([&](Console& console) { console.RunCommand(line); });
  }

  // The screen's rows, blanks at their ends dropped, down to the last that holds anything.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= host_.display().textRows(); ++row) {
      std::string text = host_.RowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  // The screen's lines as they were written: a row filled to its last column went on in the next.
  std::vector<std::string> Lines() const {
    const size_t width = static_cast<size_t>(host_.display().textColumns());
    std::vector<std::string> lines;
    bool continued = false;
    for (const std::string& row : Rows()) {
      if (continued) {
        lines.back() += row;
      } else {
        lines.push_back(row);
      }
      continued = row.size() == width;
    }
    return lines;
  }

  void WriteFiles(const Files& files) const {
    for (const auto& [name, bytes] : files) directory_.Write(name, bytes);
  }
  Files ReadFiles() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(directory_.path())) {
      const std::string name = entry.path().filename().string();
      files[name] = entry.is_directory() ? "<directory>" : directory_.Read(name).value_or("");
    }
    return files;
  }
  void Empty() const {
    for (const auto& entry : fs::directory_iterator(directory_.path())) fs::remove_all(entry);
  }

  LaterDos later_;
  HeadlessHost host_;
  std::optional<BuiltInDos> dos_;
  TempDirectory directory_;
  fs::path before_;
  RunOutcome outcome_{};
  int saveCalls_ = 0;
  bool savesWork_ = true;
};

// What the session shows before the first prompt.
const std::vector<std::string> kSessionStart = {std::string(kVersion),
                                                "Type EXIT to return to the issue.", ""};

std::vector<std::string> Join(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

std::string Prompted(std::string_view typed) {
  return std::string(kPrompt) + std::string(typed);
}

// --- The session --------------------------------------------------------------------------------

TEST_F(BuiltInDosTest, TheSessionShowsAPromptWithABlinkingCursorAndExitComesBack) {
  Dos();
  bool cursorAtPrompt = false;
  host_.Then([&] {
    const pc::DisplayAdapter& display = host_.display();
    cursorAtPrompt = display.cursorVisible() && display.cursorRow() == 4 &&
                     display.cursorColumn() == static_cast<int>(kPrompt.size()) + 1;
  });
  TypeLine("ver");
  TypeLine("exit");
  ASSERT_TRUE(RunSession());
  EXPECT_TRUE(cursorAtPrompt);
  EXPECT_FALSE(host_.display().cursorVisible()) << "the program's own screen shows no cursor";
  EXPECT_EQ(Rows(), Join(kSessionStart,
                         {Prompted("ver"), "", std::string(kVersion), "", Prompted("exit")}));
}

TEST_F(BuiltInDosTest, TheSessionEditsAndRunsLinesAsDosDoes) {
  const std::string longest(pc::kLongestCommandLine, 'a');
  struct Case {
    const char* what;
    std::string keys;  // typed before "exit"
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"anything unknown is a bad command",
       "format c:\r",
       {Prompted("format c:"), "Bad command or file name", ""}},
      {"names are taken whatever their case and blanks",
       "  VeR  \r",
       {Prompted("  VeR"), "", std::string(kVersion), ""}},
      {"an empty line gives the next prompt", "\r   \r", {Prompted(""), Prompted("")}},
      {"Backspace takes back the last character, and no more than was typed",
       "verx\b\r\b\bver\r",
       {Prompted("ver"), "", std::string(kVersion), "", Prompted("ver"), "", std::string(kVersion),
        ""}},
      {"Esc clears the line", "format\x1bver\r", {Prompted("ver"), "", std::string(kVersion), ""}},
      {"Ctrl+C drops the line", "ver\x03", {Prompted("ver^C")}},
      {"a line stops at the longest command line",
       longest + "bbb\r",
       {Prompted(longest.substr(0, 72)), longest.substr(72), "Bad command or file name", ""}},
      {"cls clears the screen and the prompt starts at the top", "ver\rcls\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.pc().display.FillRows(1, pc::kTextRows, {' ', 0x07});
    host_.pc().display.SetCursor(1, 1);
    Type(c.keys);
    TypeLine("exit");
    ASSERT_TRUE(RunSession());
    const std::vector<std::string> start =
        c.rows.empty() ? std::vector<std::string>{} : kSessionStart;
    EXPECT_EQ(Rows(), Join(Join(start, c.rows), {Prompted("exit")}));
  }
}

TEST_F(BuiltInDosTest, TheSessionScrollsTheWholeScreenAsDosDoes) {
  for (int line = 0; line < 30; ++line) TypeLine("");
  TypeLine("exit");
  ASSERT_TRUE(RunSession());
  // The last Enter took the cursor to a new last row, and the screen up with it.
  EXPECT_EQ(host_.RowText(24).substr(0, kPrompt.size() + 4), Prompted("exit"));
  EXPECT_EQ(host_.RowText(23).substr(0, kPrompt.size() + 1), Prompted(" "));
  EXPECT_EQ(host_.display().cursorRow(), 25);
}

// Gives `file` a modification time of the local clock; false where the file system did not keep
// it (node's, under emscripten, keeps none).
bool SetModified(const fs::path& file, int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  const timespec when{.tv_sec = std::mktime(&local), .tv_nsec = 0};
  const timespec times[2] = {when, when};
  struct stat info {};
  return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0 && stat(file.c_str(), &info) == 0 &&
         info.st_mtime == when.tv_sec;
}

TEST_F(BuiltInDosTest, DirListsTheWorkingCopysFilesAsDosDoes) {
  // Sizes of 3, 6 and 7 digits (no comma before a group of three), and noon, midnight and an
  // afternoon hour, which DOS writes 12:05p, 12:30a and 1:07p.
  WriteFiles({{"art1.dat", std::string(1234, 'x')},
              {"Note.txt", "n"},
              {"a.b", std::string(123, 'a')},
              {"big", std::string(123456, 'b')},
              {"huge.bin", std::string(1234567, 'h')},
              {".hidden", "h"}});
  const bool timesKept = SetModified(directory_.path() / "art1.dat", 2026, 12, 26, 12, 5) &&
                         SetModified(directory_.path() / "Note.txt", 2026, 1, 2, 0, 30) &&
                         SetModified(directory_.path() / "a.b", 2025, 7, 4, 13, 7) &&
                         SetModified(directory_.path() / "big", 2026, 12, 26, 23, 59) &&
                         SetModified(directory_.path() / "huge.bin", 2026, 12, 26, 11, 59);
  // Neither a directory nor a link is one of the copy's files.
  fs::create_directory(directory_.path() / "extras");
  fs::create_symlink("/etc/passwd", directory_.path() / "passwd");
  TypeLine("dir");
  TypeLine("exit");
  ASSERT_TRUE(RunSession());
  const std::vector<std::string> rows = Rows();
  const auto first = std::find(rows.begin(), rows.end(), Prompted("dir"));
  std::vector<std::string> shown(first, rows.end());
  std::vector<std::string> expected = {Prompted("dir"),
                                       "",
                                       " Volume in drive C is QPL1",
                                       " Directory of C:\\QPL1",
                                       "",
                                       "A        B             123 07-04-25   1:07p",
                                       "ART1     DAT         1,234 12-26-26  12:05p",
                                       "BIG                123,456 12-26-26  11:59p",
                                       "HUGE     BIN     1,234,567 12-26-26  11:59a",
                                       "NOTE     TXT             1 01-02-26  12:30a",
                                       "        5 file(s)      1,359,381 bytes",
                                       "",
                                       Prompted("exit")};
  if (!timesKept) {
    // Only the names and sizes, where the file system kept no time.
    for (auto* lines : {&shown, &expected}) {
      for (std::string& line : *lines) {
        if (line.size() == 43 && line[42] != 's') line.resize(26);
      }
    }
  }
  EXPECT_EQ(shown, expected);
}

TEST_F(BuiltInDosTest, DirListsWhatItsArgumentsName) {
  WriteFiles({{"art1.dat", "1"},
              {"art2.dat", "22"},
              {"manual.doc", "m"},
              {"readme", "r"},
              {"longername.text", "l"},
              {"extras/inner.txt", "i"}});
  const std::vector<std::string> all = {"ART1     DAT", "ART2     DAT", "longername.text",
                                        "MANUAL   DOC", "README"};
  struct Case {
    const char* arguments;
    std::vector<std::string> names;  // as listed, or the one line said instead
  };
  const Case cases[] = {
      {"", all},
      {"/w", all},
      {"*.*", all},
      // Each "?" one character, or none at the end of the name or the extension.
      {"????????.???", {"ART1     DAT", "ART2     DAT", "MANUAL   DOC", "README"}},
      {"art?????.d??", {"ART1     DAT", "ART2     DAT"}},
      {"?????.*", {"ART1     DAT", "ART2     DAT"}},
      {"*.DAT", {"ART1     DAT", "ART2     DAT"}},
      {"art?.dat /p", {"ART1     DAT", "ART2     DAT"}},
      {"manual", {"MANUAL   DOC"}},
      {"*.", {"README"}},
      // The copy is the drive's root as well as the prompt's directory.
      {"\\", all},
      {"C:\\*.DAT", {"ART1     DAT", "ART2     DAT"}},
      {"c:", all},
      {".", all},
      {".\\readme", {"README"}},
      {"*.exe", {"File not found"}},
      // Nothing outside the copy, nor in a directory of its own, nor a device.
      {"..", {"Path not found"}},
      {"..\\*.*", {"Path not found"}},
      {"\\dev", {"File not found"}},
      {"\\dev\\*.*", {"Path not found"}},
      // A switch, as DOS reads a slash here.
      {"/etc", all},
      {"extras\\*.txt", {"Path not found"}},
      {"D:\\", {"Path not found"}},
      {"nul", {"File not found"}},
      // Many stars, as anyone may type, match as one does (and cost no try of every split).
      {"a*r*t*1*********************************.d*a*t", {"ART1     DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::vector<std::string> lines = host::DirectoryListing(c.arguments);
    std::vector<std::string> names;
    if (lines.size() == 1) {
      names = lines;
    } else {
      ASSERT_GE(lines.size(), 4u);
      EXPECT_EQ(lines[1], " Directory of C:\\QPL1");
      // An entry's line ends in its time (the only ":"); the count of files is no entry.
      for (size_t at = 3; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.find("file(s)") != std::string::npos) continue;
        if (line.find(':') == std::string::npos) {
          names.push_back(line);
          continue;
        }
        std::string name = line.substr(0, line.find("  ") == 15 ? 15 : 12);
        if (line.starts_with("longername.text")) name = "longername.text";
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
      }
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(BuiltInDosTest, TypeShowsAFileAsDosDoes) {
  WriteFiles({{"note.txt", "one\r\ntwo\nA\tB\rend\x1Anot shown"}, {"cafe.txt", "caf\xC3\xA9\n"}});
  TypeLine("type NOTE.TXT");
  TypeLine("type C:\\cafe.txt");
  TypeLine("type missing.txt");
  TypeLine("type");
  TypeLine("exit");
  ASSERT_TRUE(RunSession());
  // From the first command on: the session's start has scrolled away.
  const std::vector<std::string> rows = Rows();
  const auto first = std::find(rows.begin(), rows.end(), Prompted("type NOTE.TXT"));
  const std::vector<std::string> expected = {
      // Each line ending as DOS's, tabs to the eighth column, nothing after Ctrl+Z.
      Prompted("type NOTE.TXT"), "one", "two", "A       B", "end", "",
      // UTF-8 in the PC's code page; a file without a line end.
      Prompted("type C:\\cafe.txt"), "café", "", Prompted("type missing.txt"),
      "File not found - MISSING.TXT", "", Prompted("type"), "Required parameter missing", "",
      Prompted("exit")};
  EXPECT_EQ(std::vector<std::string>(first, rows.end()), expected);
}

// What lies outside the working copy is never shown, opened or run, and the refusal is DOS's for
// a file it cannot find.
TEST_F(BuiltInDosTest, TypeAndProgramsNameOnlyTheCopysOwnFiles) {
  const TempDirectory outside;
  outside.Write("kept.txt", "SECRET");
  WriteFiles({{"art1.dat", "article"}});
  fs::create_symlink(outside / "kept.txt", directory_.path() / "link.txt");
  fs::create_directory(directory_.path() / "extras");
  directory_.Write("extras/inner.txt", "SECRET");
  // A named pipe, where the file system has them (the page's has none).
  struct stat info {};
  const fs::path pipe = directory_.path() / "pipe";
  const bool pipes =
      mkfifo(pipe.c_str(), 0600) == 0 && lstat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  if (!pipes) fs::remove(pipe);
  const std::string up = "..\\" + outside.path().filename().string() + "\\kept.txt";
  std::vector<std::string> opened;
  Dos({{.name = "browse",
        .run = [&](Console&, std::string_view args) { opened.emplace_back(args); }}});
  struct Case {
    std::string name;
    std::string said;  // what `type` and `browse` say; empty where the file is the copy's
  };
  const std::vector<Case> cases = {
      {"\\ART1.DAT", ""},
      {"c:\\.\\Art1.Dat", ""},
      {".\\art1.dat", ""},
      {"\\dev\\random", "Path not found"},
      {"/etc/passwd", "Path not found"},
      {"..\\..\\etc\\passwd", "Path not found"},
      {"C:\\..\\..\\etc\\passwd", "Path not found"},
      {up, "Path not found"},
      {outside / "kept.txt", "Path not found"},
      {"..", "Path not found"},
      {"\\\\server\\share", "Path not found"},
      {"A:ART1.DAT", "Path not found"},
      {"D:\\ART1.DAT", "Path not found"},
      {"extras\\inner.txt", "Path not found"},
      {"extras", "File not found"},
      {"link.txt", "File not found"},
      {"pipe", "File not found"},
      {"art?.dat", "File not found"},
      {"\\", "File not found"},
      {"CON", "File not found"},
      {"con.txt", "File not found"},
      {"NUL", "File not found"},
      {"aux", "File not found"},
      {"PRN:", "File not found"},
      {"com1", "File not found"},
      {"COM4", "File not found"},
      {"lpt1", "File not found"},
      {"LPT3", "File not found"},
      {"CLOCK$", "File not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "pipe" && !pipes) continue;
    for (const char* command : {"type ", "browse "}) {
      opened.clear();
      host_.Run([&](Console& console) {
        console.ClearScreen();
        console.RunCommand(command + c.name);
      });
      // A name outside may be long enough to wrap.
      const std::vector<std::string> rows = Lines();
      for (const std::string& row : rows) EXPECT_EQ(row.find("SECRET"), std::string::npos);
      if (c.said.empty()) {
        const bool typed = command[0] == 't';
        EXPECT_EQ(typed ? rows : opened, std::vector<std::string>{typed ? "article" : "art1.dat"});
      } else {
        EXPECT_EQ(rows, std::vector<std::string>{c.said + " - " + host::DosCapitals(c.name)});
        EXPECT_TRUE(opened.empty());
      }
    }
  }
}

// --- Built-in programs --------------------------------------------------------------------------

TEST_F(BuiltInDosTest, ABuiltInProgramRunsOverTheConsoleAndLeavesItAsAChildDoes) {
  std::vector<std::string> seen;
  Dos({{.name = "browse", .run = [&](Console& console, std::string_view args) {
          seen.emplace_back(args);
          console.SetColor(14, 1);
          console.display().SetTextSize(100, 40);
          console.display().SetCursorVisible(true);
          console.PrintText("page", false);
        }}});
  const RunOutcome outcome = host_.Run([&](Console& console) {
    console.SetColor(3, 4);
    console.RunCommand("BROWSE  art1.dat ");
    console.RunCommand("browse");
  });
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned);
  // A name that nothing in the copy has is handed on, for the program to say it is not there.
  EXPECT_EQ(seen, (std::vector<std::string>{"art1.dat", ""}));
  EXPECT_EQ(host_.console().CurrentAttribute(), pc::attribute::Make(3, 4, false));
  EXPECT_EQ(host_.display().textColumns(), pc::kTextColumns);
  EXPECT_EQ(host_.display().textRows(), pc::kTextRows);
  EXPECT_FALSE(host_.display().cursorVisible());
}

TEST_F(BuiltInDosTest, AProgramsOwnEndOrFailureEndsOnlyThatProgram) {
  Dos({{.name = "ends", .run = [](Console& console, std::string_view) { console.EndProgram(); }},
       {.name = "fails",
        .run = [](Console& console, std::string_view) { console.LocateCursor(0, 0); }},
       {.name = "greedy", .run = [](Console&, std::string_view) { throw std::bad_alloc(); }}});
  bool back = false;
  RunOutcome outcome = host_.Run([&](Console& console) {
    console.RunCommand("ends");
    console.RunCommand("fails");
    back = true;
  });
  EXPECT_TRUE(back);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned);
  // A program that could not get the memory it needs is the interpreter that did not fit.
  outcome = RunLine("greedy");
  EXPECT_TRUE(screen_fixture::EndedWithReport(outcome, "Out of memory"));
}

TEST_F(BuiltInDosTest, TheSessionRunsTheBuiltInProgramsToo) {
  std::vector<std::string> seen;
  Dos({{.name = "browse", .run = [&](Console& console, std::string_view args) {
          seen.emplace_back(args);
          console.SetColor(14, 1);
          EXPECT_FALSE(console.display().cursorVisible())
              << "the program shows no cursor of its own";
        }}});
  TypeLine("browse manual.doc");
  TypeLine("exit");
  ASSERT_TRUE(RunSession());
  EXPECT_EQ(seen, std::vector<std::string>{"manual.doc"});
  // The prompt after it in the session's colours, not the program's.
  EXPECT_EQ(host_.Cell(7, 1).attribute, 0x07);
}

// The issue in the page: articles through the reader, the session and the quit's rename, each
// back at a freshly drawn menu.
TEST_F(BuiltInDosTest, TheIssueRunsItsArticlesSessionAndQuitThroughThePage) {
  for (const auto& entry : fs::directory_iterator(fs::path(QPL1_SOURCE_DIR) / "issue1")) {
    fs::copy(entry.path(), directory_.path() / entry.path().filename());
  }
  Dos({{.name = "browse",
        .run = [](Console& console, std::string_view args) { reader::RunReader(console, args); }}});
  auto menuShown = [&] {
    return host_.RowText(7).find(testing_support::menu::kHeading) != std::string::npos;
  };
  bool readerShown = false, menuAfterReader = false, menuAfterSession = false;
  host_.Key(BiosKey::Char(pc::key::kEnter));
  host_.Then([&] { readerShown = !menuShown(); });
  host_.Key(BiosKey::Char(pc::key::kEsc));
  host_.Then([&] { menuAfterReader = menuShown(); });
  host_.Char('r');
  TypeLine("exit");
  host_.Then([&] { menuAfterSession = menuShown(); });
  host_.Char('x');
  host_.Key(BiosKey::Char(pc::key::kEnter));
  const RunOutcome outcome = host_.Run([](Console& console) { shell::RunMainMenu(console); });
  EXPECT_TRUE(readerShown);
  EXPECT_TRUE(menuAfterReader);
  EXPECT_TRUE(menuAfterSession);
  EXPECT_TRUE(screen_fixture::EndedQuietly(outcome)) << outcome.report;
  EXPECT_TRUE(fs::exists(pc::kReaderAtRest));
  EXPECT_FALSE(fs::exists(pc::kReaderAtWork));
  // renread at start found the reader at rest and brought it back; the quit put it to rest.
  EXPECT_EQ(saveCalls_, 2);
}

// --- renread and the rename ---------------------------------------------------------------------

TEST_F(BuiltInDosTest, RenreadBringsTheReaderBackAndNeverReplacesAFile) {
  struct Case {
    const char* what;
    Files before;
    Files after;
    int saves;
  };
  const Case cases[] = {
      {"the reader at rest is made ready",
       {{"reader.vol", "settings"}},
       {{"browse.com", "settings"}},
       1},
      {"a directory without the reader is left alone",
       {{"art1.dat", "text"}},
       {{"art1.dat", "text"}},
       0},
      {"the reader already at work is left alone",
       {{"browse.com", "settings"}},
       {{"browse.com", "settings"}},
       0},
      {"with both there, neither is replaced",
       {{"browse.com", "at work"}, {"reader.vol", "at rest"}},
       {{"browse.com", "at work"}, {"reader.vol", "at rest"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    WriteFiles(c.before);
    saveCalls_ = 0;
    host_.pc().display.FillRows(1, pc::kTextRows, {' ', 0x07});
    EXPECT_EQ(RunLine("renread").kind, RunOutcome::Kind::kReturned);
    EXPECT_EQ(ReadFiles(), c.after);
    EXPECT_EQ(saveCalls_, c.saves);
    EXPECT_TRUE(screen_fixture::BlankScreen(host_, 0x07)) << "renread is silent";
  }
}

TEST_F(BuiltInDosTest, TheRenameNeverReplacesAndFailsAsTheNativeOneDoes) {
  struct Case {
    const char* what;
    Files before;
    std::string from, to;
    DosError error;
    Files after;
  };
  const Case cases[] = {
      {"a rename",
       {{"browse.com", "s"}},
       "browse.com",
       "reader.vol",
       DosError::kNone,
       {{"reader.vol", "s"}}},
      {"the old name missing",
       {{"art1.dat", "a"}},
       "browse.com",
       "reader.vol",
       DosError::kFileNotFound,
       {{"art1.dat", "a"}}},
      {"the old name missing and the new one there",
       {{"reader.vol", "r"}},
       "browse.com",
       "reader.vol",
       DosError::kFileNotFound,
       {{"reader.vol", "r"}}},
      {"the new name taken",
       {{"browse.com", "s"}, {"reader.vol", "r"}},
       "browse.com",
       "reader.vol",
       DosError::kFileAlreadyExists,
       {{"browse.com", "s"}, {"reader.vol", "r"}}},
      {"the new name a directory",
       {{"browse.com", "s"}, {"reader.vol/x", "x"}},
       "browse.com",
       "reader.vol",
       DosError::kFileAlreadyExists,
       {{"browse.com", "s"}, {"reader.vol", "<directory>"}}},
      {"a directory missing",
       {{"browse.com", "s"}},
       "browse.com",
       "gone/reader.vol",
       DosError::kPathNotFound,
       {{"browse.com", "s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    WriteFiles(c.before);
    saveCalls_ = 0;
    EXPECT_EQ(Dos().RenameFile(c.from, c.to), c.error);
    EXPECT_EQ(ReadFiles(), c.after);
    EXPECT_EQ(saveCalls_, c.error == DosError::kNone ? 1 : 0) << "saved after a rename only";
  }
}

TEST_F(BuiltInDosTest, ARenameThatCannotBeSavedIsReportedAndKeptInThePage) {
  WriteFiles({{"browse.com", "settings"}});
  savesWork_ = false;
  const RunOutcome outcome = host_.Run([&](Console& console) {
    Dos();
    console.RenameFile("browse.com", "reader.vol");
  });
  EXPECT_TRUE(screen_fixture::EndedWithReport(outcome, "Illegal function call"));
  EXPECT_EQ(ReadFiles(), (Files{{"reader.vol", "settings"}}));

  // renread's status is no one's business: the issue goes on, with the reader at work in the page.
  EXPECT_EQ(RunLine("renread").kind, RunOutcome::Kind::kReturned);
  EXPECT_EQ(ReadFiles(), (Files{{"browse.com", "settings"}}));
}

}  // namespace
