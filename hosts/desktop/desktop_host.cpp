#include "hosts/desktop/desktop_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "hosts/common/companion_directory.h"
#include "hosts/common/issue_directory_note.h"
#include "hosts/common/run_program.h"
#include "hosts/common/write_fully.h"
#include "hosts/desktop/desktop_dos.h"
#include "hosts/desktop/display_loss.h"
#include "hosts/desktop/pc_fonts.h"
#include "hosts/desktop/sdl_window.h"
#include "hosts/posix/linux_dos_services.h"
#include "pc/program_end.h"

namespace host {

namespace {

// Writes what it can: a pipe whose reader has gone takes nothing, and ends nothing either.
void WriteAll(int fd, std::string_view bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGPIPE, &ignore, &saved);
  WriteFully(fd, bytes);
  sigaction(SIGPIPE, &saved, nullptr);
}

// Whether the program was given a standard output. Asked before anything else is opened: a
// closed one is held by /dev/null from then on, so that no window, font or terminal of ours takes
// its number and gets the report written into it.
bool HoldStandardOutput() {
  if (fcntl(STDOUT_FILENO, F_GETFD) != -1) return true;
  const int placeholder = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (placeholder >= 0 && placeholder != STDOUT_FILENO) {
    dup2(placeholder, STDOUT_FILENO);
    close(placeholder);
  }
  return false;
}

// SDL turns an interrupt and a termination into the close button's event, so the program unwinds
// and ends its command's session; a hang-up and a quit (Ctrl+\ where the program was started) are
// made one of them, or the quit would kill the process where it stands and leave the session's
// jobs running. One ignored from the start (nohup) stays ignored. The dispositions before are put
// back when the window goes.
class EndingSignalsAsTermination {
 public:
  EndingSignalsAsTermination() {
    for (size_t at = 0; at < kSignals.size(); ++at) {
      sigaction(kSignals[at], nullptr, &saved_[at]);
      if (saved_[at].sa_handler == SIG_IGN) continue;
      struct sigaction terminate {};
      terminate.sa_handler = [](int) { kill(getpid(), SIGTERM); };
      sigemptyset(&terminate.sa_mask);
      terminate.sa_flags = SA_RESTART;
      sigaction(kSignals[at], &terminate, nullptr);
    }
  }
  ~EndingSignalsAsTermination() {
    for (size_t at = 0; at < kSignals.size(); ++at) sigaction(kSignals[at], &saved_[at], nullptr);
  }
  EndingSignalsAsTermination(const EndingSignalsAsTermination&) = delete;
  EndingSignalsAsTermination& operator=(const EndingSignalsAsTermination&) = delete;

 private:
  static constexpr std::array kSignals = {SIGHUP, SIGQUIT};
  std::array<struct sigaction, kSignals.size()> saved_{};
};

int Refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  return 1;
}

}  // namespace

int RunInWindow(const std::function<void(console::Console&)>& program,
                const DesktopHostOptions& options) {
  const bool standardOutputOpen = HoldStandardOutput();
  if (const std::string refusal = CompanionDirectoryRefusal(options.companionDirectory);
      !refusal.empty()) {
    return Refuse(refusal);
  }
  pc::GlyphSet font;
  try {
    font = LoadTextFont();
  } catch (const FontError& error) {
    return Refuse(error.what());
  }
  std::optional<SdlWindow> window;
  try {
    window.emplace(options.title);
  } catch (const WindowError& error) {
    return Refuse(error.what());
  }

  const EndingSignalsAsTermination endingSignals;

  pc::Pc pc;
  DesktopLoop loop(*window, std::move(font), pc, options.loop);
  DesktopDos windowDos(loop, {.workingDirectory = options.workingDirectory,
                              .companionDirectory = options.companionDirectory});
  pc::DosServices& dos = options.dos != nullptr ? *options.dos : windowDos;
  console::XorshiftRandom ownRandom;
  console::Console console(
      {pc, dos, loop, options.random != nullptr ? *options.random : ownRandom});

  // The report showing, written where the person started the program from, or in the file it
  // went to: it stays there when the window goes.
  const auto writeReportShowing = [&] {
    if (standardOutputOpen && !loop.reportShowing().empty()) {
      WriteAll(STDOUT_FILENO, loop.reportShowing());
    }
  };
  const DisplayLossWatch displayLoss(window->sdlWindow(), [&] {
    loop.EndChildNow();
    writeReportShowing();
  });

  std::optional<pc::ProgramEnd> end;
  try {
    end = RunProgram(program, console);
  } catch (const WindowClosed&) {
    writeReportShowing();
    return 129;
  } catch (const WindowError& error) {
    writeReportShowing();
    return Refuse(error.what());
  }
  if (end && end->report.empty()) {
    // The farewell banner would vanish with the window at once.
    loop.HoldLastScreen();
  } else if (end && standardOutputOpen) {
    // The report was shown in the window with its key wait; on standard output it stays where
    // the person started the program from, or in the file it went to.
    WriteAll(STDOUT_FILENO, end->report);
  }
  NoteUnwritableIssueDirectory(options.workingDirectory);
  return 0;
}

}  // namespace host
