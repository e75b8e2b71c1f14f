#include "hosts/common/built_in_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>

#include "hosts/common/confined_names.h"
#include "hosts/common/dos_files.h"
#include "hosts/common/dos_outcomes.h"
#include "hosts/common/dos_session.h"
#include "hosts/common/reader_to_work.h"
#include "hosts/common/teletype.h"
#include "pc/issue_files.h"
#include "pc/program_end.h"

namespace host {

namespace {

constexpr std::string_view kBadCommand = "Bad command or file name";

// A command line's first word and the rest, as DOS splits them: the name ends at a blank or a
// switch; the rest loses the blanks around it.
struct CommandWords {
  std::string name;
  std::string_view tail;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

CommandWords SplitCommandLine(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '/') ++end;
  CommandWords words;
  for (char c : line.substr(start, end - start)) {
    words.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  std::string_view tail = line.substr(end);
  while (!tail.empty() && IsBlank(tail.front())) tail.remove_prefix(1);
  while (!tail.empty() && IsBlank(tail.back())) tail.remove_suffix(1);
  words.tail = tail;
  return words;
}

// What a DOS child leaves of its parent's console: the screen and the cursor's place are the
// child's, the colours, the text mode and the cursor's showing the parent's.
class ConsoleAsAfterAChild {
 public:
  explicit ConsoleAsAfterAChild(console::Console& console)
      : console_(console),
        foreground_(console.foreground()),
        background_(console.background()),
        cursorVisible_(console.display().cursorVisible()) {
    // The program draws its own screens, which show no cursor.
    console.display().SetCursorVisible(false);
  }
  ~ConsoleAsAfterAChild() {
    pc::DisplayAdapter& display = console_.display();
    if (display.graphics() || display.textColumns() != pc::kTextColumns ||
        display.textRows() != pc::kTextRows) {
      display.SetMode(pc::kTextMode);
    }
    display.SetCursorVisible(cursorVisible_);
    console_.SetColor(foreground_, background_);
  }
  ConsoleAsAfterAChild(const ConsoleAsAfterAChild&) = delete;
  ConsoleAsAfterAChild& operator=(const ConsoleAsAfterAChild&) = delete;

 private:
  console::Console& console_;
  int16_t foreground_;
  int16_t background_;
  bool cursorVisible_;
};

std::string_view RefusalWords(NameRefusal refusal) {
  return refusal == NameRefusal::kPathNotFound ? "Path not found" : "File not found";
}

// The bytes of one of the copy's files, read without following a link or waiting on a device;
// nothing when it cannot be read as a file.
std::optional<std::string> ReadCopyFile(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  } else {
    close(fd);
    return std::nullopt;
  }
  close(fd);
  return bytes;
}

}  // namespace

BuiltInDos::BuiltInDos(console::Console& console, BuiltInDosOptions options)
    : console_(console), options_(std::move(options)) {}

pc::DosError BuiltInDos::RunCommandLine(std::string_view line) {
  try {
    if (!line.empty()) return RunLine(line).error;
    RunDosSession(console_, options_.version, [this](std::string_view typed) {
      if (SplitCommandLine(typed).name.empty()) return SessionStep::kGoOn;
      const LineOutcome outcome = RunLine(typed);
      if (outcome.exit) return SessionStep::kExit;
      if (!outcome.clearedScreen) {
        // A blank line between what the command wrote and the next prompt.
        Teletype out(console_.display(), console_.CurrentAttribute());
        if (console_.display().cursorColumn() != 1) out.NewLine();
        out.NewLine();
      }
      return SessionStep::kGoOn;
    });
    return pc::DosError::kNone;
  } catch (const std::bad_alloc&) {
    // The interpreter did not fit, as a process that could not start for want of memory.
    return CommandStartError(ENOMEM);
  }
}

BuiltInDos::LineOutcome BuiltInDos::RunLine(std::string_view line) {
  const CommandWords words = SplitCommandLine(line);
  const std::string& name = words.name;
  if (name.empty()) return {};
  if (name == "exit") return {.exit = true};
  if (name == "cls") {
    console_.ClearScreen();
    return {.clearedScreen = true};
  }
  if (name == "ver") {
    Say("");
    Say(options_.version);
  } else if (name == "dir") {
    Say("");
    for (const std::string& listed : DirectoryListing(words.tail)) Say(listed);
  } else if (name == "type") {
    TypeFile(words.tail);
  } else if (name == "renread") {
    PutReaderToWork();
  } else {
    for (const BuiltInProgram& program : options_.programs) {
      if (SameDosName(name, program.name)) return {.error = RunBuiltIn(program, words.tail)};
    }
    Say(kBadCommand);
  }
  return {};
}

pc::DosError BuiltInDos::RunBuiltIn(const BuiltInProgram& program, std::string_view args) {
  // The program opens the file it is given: only the copy's own, or a plain name that is not
  // there at all (which the program says it cannot find, as from a real prompt).
  std::string file(args);
  if (!args.empty()) {
    const NamedFile named = NameInCopy(args);
    if (named.refusal == NameRefusal::kNone) {
      file = named.name;
    } else if (!IsPlainNameOfNothing(args)) {
      Say(std::string(RefusalWords(named.refusal)) + " - " + DosCapitals(args));
      return pc::DosError::kNone;
    }
  }
  ConsoleAsAfterAChild restore(console_);
  try {
    program.run(console_, file);
  } catch (const pc::ProgramEnd& end) {
    // The program ended itself, maybe with an error report: the end of a child, not of the issue.
    if (!end.report.empty())
      std::fprintf(stderr, "%s:%s", program.name.c_str(), end.report.c_str());
  }
  return pc::DosError::kNone;
}

void BuiltInDos::TypeFile(std::string_view name) {
  if (name.empty()) {
    Say("Required parameter missing");
    return;
  }
  const NamedFile file = NameInCopy(name);
  std::optional<std::string> bytes;
  if (file.refusal == NameRefusal::kNone) bytes = ReadCopyFile(file.name);
  if (!bytes) {
    Say(std::string(RefusalWords(file.refusal)) + " - " + DosCapitals(name));
    return;
  }
  Teletype(console_.display(), console_.CurrentAttribute()).Write(TypedText(*bytes));
}

void BuiltInDos::PutReaderToWork() {
  const ReaderToWork outcome = host::PutReaderToWork(options_.rename);
  if (!outcome.failure.empty()) std::fprintf(stderr, "renread: %s\n", outcome.failure.c_str());
  if (outcome.renamed)
    SaveWorkingCopy(std::string("the rename of ") + pc::kReaderAtRest + " to " + pc::kReaderAtWork);
}

pc::DosError BuiltInDos::RenameFile(std::string_view oldName, std::string_view newName) {
  const std::string oldPath(oldName), newPath(newName);
  const RenameOutcome outcome = options_.rename(oldPath, newPath);
  const pc::DosError error = RenameError(outcome, oldPath, newPath);
  if (error != pc::DosError::kNone) return error;
  // Renamed in the page, but not kept: the rename did not reach the disk, which a reader of the
  // issue must hear of. The working copy in storage stays as it was last saved.
  if (!SaveWorkingCopy("the rename of " + oldPath + " to " + newPath)) {
    return pc::DosError::kIllegalFunctionCall;
  }
  return pc::DosError::kNone;
}

bool BuiltInDos::SaveWorkingCopy(std::string_view what) {
  if (!options_.saveWorkingCopy || options_.saveWorkingCopy()) return true;
  std::fprintf(stderr,
               "qpl1: the working copy could not be saved: %.*s is kept in this page only\n",
               static_cast<int>(what.size()), what.data());
  return false;
}

void BuiltInDos::Say(std::string_view line) {
  Teletype(console_.display(), console_.CurrentAttribute()).Line(line);
}

}  // namespace host
