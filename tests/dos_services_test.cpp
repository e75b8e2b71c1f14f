#include "hosts/posix/linux_dos_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/posix/rename_without_replacing.h"
#include "tests/screen_fixture.h"

namespace {

using console::Console;
using host::HeadlessHost;
using host::RunOutcome;
using screen_fixture::EndedWithReport;
using screen_fixture::InDirectory;
using screen_fixture::ScopedEnvironment;
using screen_fixture::TempDirectory;
using screen_fixture::WithRealDos;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final newline adds no extra line, but an empty line in between is kept, so positions in the
  // interpreter's record stay true.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The state letter /proc gives a process ("R", "S", "Z"...), "" once it is gone.
std::string ReadProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The second field is the program's name in parentheses, which may itself hold spaces or a ')',
  // so the search runs from the end. In "12 (sh) S 1" the last ')' is at 6 and the state at 8. A
  // process that is gone gives an empty line and so no match.
  const size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? ""
                                                                    : line.substr(nameEnd + 2, 1);
}

// --- Running a command line --------------------------------------------------------------------

// An interpreter that writes down its arguments, its PATH and its directory, and exits with a
// status of its own.
void WriteRecordingInterpreter(const TempDirectory& directory) {
  // The record holds the argument count, one line for each argument, then PATH and the directory.
  // Its path is spelled out in full because the script runs in another directory than the one it
  // reports to. An argument with a line break in it would upset the line count that the test
  // relies on.
  directory.Write("interpreter",
                  "#!/bin/sh\n"
                  "{ echo \"$#\"; for argument in \"$@\"; do echo \"$argument\"; done\n"
                  "  echo \"$PATH\"; pwd; } > '" +
                      directory / "record" + "'\nexit 3\n",
                  true);
}

struct CommandCase {
  std::string_view line;
  // What the interpreter must receive after its own name: the whole line stays one argument, with
  // its quotes and double spaces untouched.
  std::vector<std::string> arguments;
};

const CommandCase kCommandCases[] = {
    {"browse art1.dat", {"-c", "browse art1.dat"}},
    {"renread", {"-c", "renread"}},
    {"echo 'a  b' > x", {"-c", "echo 'a  b' > x"}},
    // The empty line gives an interactive interpreter: no arguments at all.
    {"", {}},
};

TEST(LinuxCommands, ALineRunsAsComspecDashCLineInTheWorkingDirectoryWithCompanionsFirst) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE("\"" + std::string(c.line) + "\"");
    TempDirectory directory;
    WriteRecordingInterpreter(directory);
    std::filesystem::create_directories(directory.path() / "issue");
    ScopedEnvironment comspec("COMSPEC", directory / "interpreter");
    host::LinuxDosServices dos(InDirectory(directory / "issue", directory / "companions"));

    // The interpreter's own status is not an error.
    EXPECT_EQ(dos.RunCommandLine(c.line), pc::DosError::kNone);

    std::vector<std::string> record = Lines(directory.Read("record").value_or(""));
    // Three lines surround the arguments: the count before them, PATH and the directory after
    // them. This has to hold before the indexing from the end below.
    ASSERT_EQ(record.size(), c.arguments.size() + 3);
    EXPECT_EQ(record[0], std::to_string(c.arguments.size()));
    EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end() - 2), c.arguments);
    const std::string path = record[record.size() - 2];
    // The test's own PATH is unchanged, so the child's must be the same with the companion
    // directory and a colon in front.
    EXPECT_EQ(path, directory / "companions" + ":" + std::getenv("PATH"));
    // The canonical form resolves symbolic links, so a temporary directory reached through a link
    // still compares equal.
    EXPECT_EQ(std::filesystem::path(record.back()),
              std::filesystem::canonical(directory.path() / "issue"));
  }
}

TEST(LinuxCommands, ACompanionIsFoundBeforeAProgramOfTheSameNameOnThePath) {
  TempDirectory directory;
  directory.Write("companions/renread", "#!/bin/sh\necho companion > ran\n", true);
  directory.Write("elsewhere/renread", "#!/bin/sh\necho elsewhere > ran\n", true);
  ScopedEnvironment comspec("COMSPEC", "/bin/sh");
  // The other program's directory leads the inherited PATH, so the companion can win only if its
  // directory is put ahead of everything there. Both scripts write the same file in the working
  // directory, and its content tells which one ran.
  ScopedEnvironment path("PATH", directory / "elsewhere" + ":" + std::getenv("PATH"));
  host::LinuxDosServices dos(InDirectory(directory.path().string(), directory / "companions"));
  EXPECT_EQ(dos.RunCommandLine("renread"), pc::DosError::kNone);
  EXPECT_EQ(directory.Read("ran"), "companion\n");
}

// Each command is a job of its own: a process group apart from the shell's, so a signal meant for
// it (here sent to its group as the keyboard would) never reaches the shell; and whatever it left
// running in that group is ended with it.
TEST(LinuxCommands, TheCommandRunsInAGroupOfItsOwnThatEndsWithIt) {
  TempDirectory directory;
  ScopedEnvironment comspec("COMSPEC", "/bin/sh");
  host::LinuxDosServices dos(InDirectory(directory.path().string()));
  // Signal target 0 means the sender's whole process group. If the shell shared that group with
  // this test, the test would be interrupted too. The interpreter dies before the echo, yet an end
  // by signal still counts as no error.
  EXPECT_EQ(dos.RunCommandLine("kill -INT 0; echo survived > survived"), pc::DosError::kNone);
  EXPECT_EQ(directory.Read("survived"), std::nullopt);

  // The background sleep would outlast the test by far, so its absence afterwards means that it
  // was ended and did not just finish. $! is its process id.
  EXPECT_EQ(dos.RunCommandLine("sleep 60 & echo $! > leftover"), pc::DosError::kNone);
  const std::optional<std::string> leftover = directory.Read("leftover");
  ASSERT_TRUE(leftover);
  const pid_t pid = std::stoi(*leftover);
  // Gone, or at most a zombie waiting for its new parent to reap it.
  const std::string state = ReadProcessState(pid);
  EXPECT_TRUE(state.empty() || state == "Z") << "the leftover is in state " << state;
}

struct BrokenInterpreterCase {
  const char* what;
  // Makes the interpreter in the directory and gives its path.
  std::string (*make)(const TempDirectory& directory);
};

const BrokenInterpreterCase kBrokenInterpreterCases[] = {
    {"no such file", [](const TempDirectory& d) { return d / "missing"; }},
    {"a file without execute permission",
     [](const TempDirectory& d) {
       // Write is called without the flag that the runnable scripts above pass, so the file exists
       // but cannot be executed.
       d.Write("plain", "#!/bin/sh\n");
       return d / "plain";
     }},
    {"a directory",
     [](const TempDirectory& d) {
       std::filesystem::create_directories(d.path() / "folder");
       return d / "folder";
     }},
};

TEST(LinuxCommands, AnInterpreterThatCannotStartGivesIllegalFunctionCall) {
  for (const BrokenInterpreterCase& c : kBrokenInterpreterCases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    ScopedEnvironment comspec("COMSPEC", c.make(directory));
    host::LinuxDosServices dos(InDirectory(directory.path().string()));
    // The failure to start has to come back as an error, unlike a nonzero status from an
    // interpreter that did start.
    EXPECT_EQ(dos.RunCommandLine("renread"), pc::DosError::kIllegalFunctionCall);
    // And through the console, the program ends with the report.
    HeadlessHost host(WithRealDos(dos));
    EXPECT_TRUE(EndedWithReport(host.Run([](Console& console) { console.RunCommand("renread"); }),
                                "Illegal function call"));
  }
}

TEST(LinuxCommands, TheInterpreterIsComspecElseShellElseBinSh) {
  struct Case {
    std::optional<std::string> comspec, shell;
    std::string interpreter;
  };
  // An empty variable counts as a missing one: with COMSPEC "" the choice falls to SHELL, and with
  // both empty to /bin/sh.
  for (const Case& c :
       {Case{"/opt/comspec", "/opt/shell", "/opt/comspec"},
        Case{std::nullopt, "/opt/shell", "/opt/shell"}, Case{"", "/opt/shell", "/opt/shell"},
        Case{std::nullopt, std::nullopt, "/bin/sh"}, Case{"", "", "/bin/sh"}}) {
    SCOPED_TRACE(c.interpreter);
    ScopedEnvironment comspec("COMSPEC", c.comspec);
    ScopedEnvironment shell("SHELL", c.shell);
    EXPECT_EQ(host::CommandInterpreter(), c.interpreter);
  }
}

// --- Renaming a file ---------------------------------------------------------------------------

using Files = std::vector<std::pair<std::string_view, std::optional<std::string_view>>>;

struct RenameCase {
  const char* what;
  Files before;
  // Below the temporary directory; empty means that directory itself. A name here is not created,
  // which is how the missing working directory is made.
  std::string_view workingSubdirectory;
  std::string_view oldName, newName;
  std::string_view message;  // empty: renamed
  Files after;               // nullopt: no such file
};

const RenameCase kRenameCases[] = {
    {"the file takes its new name with its content",
     {{"browse.com", "reader"}},
     "",
     "browse.com",
     "reader.vol",
     "",
     {{"reader.vol", "reader"}, {"browse.com", std::nullopt}}},
    {"a missing old name",
     {},
     "",
     "browse.com",
     "reader.vol",
     "File not found",
     {{"reader.vol", std::nullopt}}},
    {"an existing new name is never replaced",
     {{"browse.com", "reader"}, {"reader.vol", "older"}},
     "",
     "browse.com",
     "reader.vol",
     "File already exists",
     {{"browse.com", "reader"}, {"reader.vol", "older"}}},
    {"a directory of the new name is not replaced either",
     {{"browse.com", "reader"}, {"reader.vol/kept", "kept"}},
     "",
     "browse.com",
     "reader.vol",
     "File already exists",
     {{"browse.com", "reader"}, {"reader.vol/kept", "kept"}}},
    {"a missing working directory", {}, "gone", "browse.com", "reader.vol", "Path not found", {}},
    {"a missing directory of the new name",
     {{"browse.com", "reader"}},
     "",
     "browse.com",
     "gone/reader.vol",
     "Path not found",
     {{"browse.com", "reader"}}},
};

TEST(LinuxRename, EachFailureHasItsMessageAndNoFileIsLost) {
  for (const RenameCase& c : kRenameCases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    // Each starting file needs a content, since the optional is dereferenced unchecked; nullopt
    // belongs in the after list alone.
    for (auto [name, content] : c.before) directory.Write(name, *content);
    const std::string working = c.workingSubdirectory.empty() ? directory.path().string()
                                                              : directory / c.workingSubdirectory;
    host::LinuxDosServices dos(InDirectory(working));
    HeadlessHost host(WithRealDos(dos));
    // The rename goes through the console, so a failure shows up as a program ended with a report,
    // and success as a normal return.
    RunOutcome outcome =
        host.Run([&](Console& console) { console.RenameFile(c.oldName, c.newName); });
    if (c.message.empty()) {
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned) << outcome.report;
    } else {
      EXPECT_TRUE(EndedWithReport(outcome, c.message)) << outcome.report;
    }
    // Checked after failures as well: a refused rename must leave the old file, and the one in its
    // way, with their contents.
    for (auto [name, content] : c.after) {
      EXPECT_EQ(directory.Read(name), content ? std::optional<std::string>(*content) : std::nullopt)
          << name;
    }
  }
}

// Makes `directory` keep its names: append-only where this process may set that (root, whom
// permissions do not bind), else without write permission. False where neither holds.
bool KeepNamesIn(const std::filesystem::path& directory, bool keep) {
  if (geteuid() != 0) return chmod(directory.c_str(), keep ? 0555 : 0755) == 0;
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = keep ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Where the file system cannot refuse to replace, a link stands in; an old name that cannot be
// removed then leaves the file under both, and the outcome says so (the reader's rename tells the
// person which name is ready).
TEST(LinuxRename, ALinkWhoseOldNameCannotGoSaysBothNamesAreLeft) {
  TempDirectory directory;
  directory.Write("kept/reader.vol", "reader");
  const std::filesystem::path kept = directory.path() / "kept";
  if (!KeepNamesIn(kept, true)) GTEST_SKIP() << "this file system cannot keep a directory's names";
  const host::RenameOutcome outcome =
      host::RenameByLinking(directory / "kept/reader.vol", directory / "browse.com");
  KeepNamesIn(kept, false);
  EXPECT_NE(outcome.error, 0);
  EXPECT_TRUE(outcome.bothNamesLeft);
  EXPECT_EQ(directory.Read("kept/reader.vol"), "reader");
  EXPECT_EQ(directory.Read("browse.com"), "reader");
}

TEST(LinuxRename, ARenameToAnotherFileSystemGivesRenameAcrossDisks) {
  TempDirectory directory;
  const std::filesystem::path otherDisk = "/dev/shm";
  // The word struct is needed because stat is also the name of the function called below.
  struct stat here {
  }, there{};
  // A rename crosses disks only if the two directories have different device numbers. The numbers
  // are compared last, since they are filled in only when both stat calls have succeeded.
  if (stat(directory.path().c_str(), &here) != 0 || stat(otherDisk.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system to rename onto";
  }
  directory.Write("browse.com", "reader");
  // The target borrows the temporary directory's own name, which keeps it apart from other files
  // in the shared /dev/shm.
  const std::string target = (otherDisk / directory.path().filename()).string() + ".vol";
  host::LinuxDosServices dos(InDirectory(directory.path().string()));
  EXPECT_EQ(dos.RenameFile("browse.com", target), pc::DosError::kRenameAcrossDisks);
  // The old file must still be there and the new one absent: the move is refused as a whole and
  // not replaced by a copy.
  EXPECT_EQ(directory.Read("browse.com"), "reader");
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
