#include "hosts/terminal/terminal_host.h"

#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "hosts/common/companion_directory.h"
#include "hosts/common/issue_directory_note.h"
#include "hosts/common/run_program.h"
#include "hosts/common/write_fully.h"
#include "hosts/posix/linux_dos_services.h"
#include "hosts/terminal/graphics_terminal.h"
#include "hosts/terminal/screen_epilogue.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "hosts/terminal/terminal_dos.h"
#include "hosts/terminal/terminal_loop.h"
#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/terminal_session.h"
#include "hosts/terminal/terminal_signals.h"
#include "pc/program_end.h"

namespace host {

namespace {

// Whether `fd` is the controlling terminal itself. Its file and the session's /dev/tty are told
// apart by their inodes, so the terminal says whose session it belongs to instead.
bool IsControllingTerminal(int fd) {
  return isatty(fd) && tcgetsid(fd) == getsid(0);
}

// Said before the terminal is touched, so it is left exactly as it was.
std::string TerminalThatCannotShowIt() {
  const char* term = std::getenv("TERM");
  return std::string("this terminal (TERM=") + (term ? term : "") +
         ") cannot move the cursor, which the screen needs";
}

// The in-process interpreter, made over the console, which needs its DOS services first. Keys
// typed ahead of a command are dropped as before a child's, and so is a burst before the
// interactive session, so a paste is never run as commands.
class BuiltInCommands : public pc::DosServices {
 public:
  explicit BuiltInCommands(TerminalLoop& loop) : loop_(loop) {}
  std::unique_ptr<pc::DosServices> made;

  pc::DosError RunCommandLine(std::string_view line) override {
    loop_.Present();
    loop_.DropInputBeforeCommand(line.empty());
    return made->RunCommandLine(line);
  }
  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override {
    return made->RenameFile(oldName, newName);
  }

 private:
  TerminalLoop& loop_;
};

void Refuse(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
}

}  // namespace

std::string WhyTheTerminalCannotRun(const TerminalHostOptions& options) {
  if (std::string refusal = CompanionDirectoryRefusal(options.companionDirectory);
      !refusal.empty()) {
    return refusal;
  }
  const TerminalSession session;
  if (!session.ok()) return "no terminal to run on (/dev/tty: " + session.error() + ")";
  if (!DetectTerminalCapabilities(session.fd()).cursorAddressing) {
    return TerminalThatCannotShowIt();
  }
  return "";
}

int RunOnTerminal(const std::function<void(console::Console&)>& program,
                  const TerminalHostOptions& options) {
  std::setlocale(LC_ALL, "");
  if (const std::string refusal = CompanionDirectoryRefusal(options.companionDirectory);
      !refusal.empty()) {
    Refuse(refusal);
    return 1;
  }
  TerminalSession session;
  if (!session.ok()) {
    Refuse("no terminal to run on (/dev/tty: " + session.error() + ")");
    return 1;
  }
  TerminalCapabilities capabilities = DetectTerminalCapabilities(session.fd());
  if (!capabilities.cursorAddressing) {
    Refuse(TerminalThatCannotShowIt());
    return 1;
  }
  InstallTerminalSignalHandlers();
  session.Take({.colors = AsksForColors(capabilities),
                .sixelSizes = ReadGraphicsEnvironment().sixelsIfAnswered && !OnLinuxConsole()});
  capabilities.colorDepth =
      BestColorDepth(capabilities.colorDepth, ShownColorDepth(session.replies()));

  pc::Pc pc;
  TerminalLoop loop(session, capabilities, pc);
  if (options.bounds) loop.Bound(*options.bounds);
  host::LinuxDosServices linuxDos({.workingDirectory = "",
                                   .companionDirectory = options.companionDirectory,
                                   .commandLineMarker = TerminalSession::NestedStartMarker(),
                                   .terminal = {.fd = session.fd(),
                                                .childModes = session.FoundModes(),
                                                .shellModes = session.ProgramModes()}});
  TerminalDos terminalDos(linuxDos, session, loop, pc);
  BuiltInCommands builtIn(loop);
  pc::DosServices& dos = options.builtInDos ? static_cast<pc::DosServices&>(builtIn) : terminalDos;
  console::XorshiftRandom random;
  console::Console console({pc, dos, loop, random});
  if (options.builtInDos) builtIn.made = options.builtInDos(console);

  std::optional<pc::ProgramEnd> end;
  try {
    end = RunProgram(program, console);
  } catch (const TerminalGone&) {
    session.GiveBack();
    return 129;
  } catch (const pc::ProgramInterrupted& interrupted) {
    // The person left at the size notice: an error report that stood behind it is not lost.
    session.GiveBack();
    session.WriteAtEnd(interrupted.report);
    if (!IsControllingTerminal(STDOUT_FILENO)) WriteFully(STDOUT_FILENO, interrupted.report);
    EndAsInterrupted();
  }
  // DOS leaves the screen as the program left it: what stands above the cursor (the farewell
  // banner) is printed on the main screen, above the prompt.
  const bool ordinaryEnd = end && end->report.empty();
  session.GiveBack(ordinaryEnd ? ScreenAboveCursor(pc.display, loop.capabilities()) : "");
  if (end && !end->report.empty()) {
    // Printed again on the terminal once it is given back, so the report stays visible; and on
    // standard output too when that goes elsewhere (a log), so it is kept there as well.
    session.WriteAtEnd(end->report);
    if (!IsControllingTerminal(STDOUT_FILENO)) WriteFully(STDOUT_FILENO, end->report);
  }
  NoteUnwritableIssueDirectory();
  // Bounded on the terminal, which nobody may be reading any more.
  if (IsControllingTerminal(STDERR_FILENO)) {
    session.WriteAtEnd(options.noteAtEnd);
  } else {
    WriteFully(STDERR_FILENO, options.noteAtEnd);
  }
  return 0;
}

}  // namespace host
