#include "hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/common/write_fully.h"
#include "hosts/terminal/bounded_write.h"
#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_signals.h"

namespace host {

namespace {

// Set for the command lines a shell runs while it keeps the alternate screen, so a companion
// neither leaves it nor enters it again: no flash of the main screen on the way in or out.
constexpr std::string_view kNestedVariable = "QPL1_ON_ALTERNATE_SCREEN";

// Terminals answer within a few milliseconds, over a remote login within a round trip; one that
// answers later is driven without kitty's protocol, and its late answer is dropped as input.
constexpr std::chrono::milliseconds kQueryTimeout{300};
constexpr std::string_view kStringTerminator = "\x1b\\";

termios RawModes(termios modes) {
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// The program's modes from whatever a child or a stop left. A child may have left the alternate
// screen (a full-screen program run from the interpreter does), or not. Leaving and entering again
// lands on it either way; entering alone while still on it makes some terminals save the
// alternate screen as the main one. A nested start leaves the screen to its parent, which entered
// it, so it ends on the screen it started on. kitty's flags are pushed again, not popped first: the
// hand-over or the stop before popped them.
std::string RetakeBytes(bool nested, KeyProtocol keyProtocol) {
  std::string bytes(kNormalModes);
  if (!nested) {
    bytes += kLeaveAlternateScreen;
    bytes += kEnterAlternateScreen;
  }
  bytes += kProgramModes;
  bytes += KeyProtocolOn(keyProtocol);
  return bytes;
}

// The program's modes again after a stop, which left the main screen with the person's shell
// writing on it. Entering the alternate screen first saves the cursor where that shell left it,
// so the farewell at the end comes below its lines; the normal modes, which move the cursor home,
// and leaving a screen not entered (which puts back the cursor saved at the start) would write
// the farewell over them.
std::string ResumeBytes(bool nested, KeyProtocol keyProtocol) {
  std::string bytes;
  if (!nested) bytes += kEnterAlternateScreen;
  bytes += kNormalModes;
  bytes += kProgramModes;
  bytes += KeyProtocolOn(keyProtocol);
  return bytes;
}

}  // namespace

TerminalSession::TerminalSession() {
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  if (tcgetattr(fd_, &found_) != 0) {
    error_ = std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return;
  }
  // A description of its own, so being non-blocking changes nothing for the program's writes.
  endFd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const char* nested = std::getenv(kNestedVariable.data());
  nested_ = nested && *nested;
}

std::string TerminalSession::NestedStartMarker() {
  return std::string(kNestedVariable) + "=1";
}

termios TerminalSession::ProgramModes() const {
  return RawModes(found_);
}

TerminalSession::~TerminalSession() {
  GiveBack();
  if (endFd_ >= 0) close(endFd_);
  if (fd_ >= 0) close(fd_);
}

void TerminalSession::ApplyProgramModes() {
  termios raw = RawModes(found_);
  tcsetattr(fd_, TCSANOW, &raw);
  std::string bytes = RetakeBytes(nested_, keyProtocol_);
  if (mouseReports_) bytes += kMouseReportsOn;
  Write(bytes);
}

void TerminalSession::Take(TerminalQuestions questions) {
  if (!ok() || taken_) return;
  // The signal path's undo is in place before the first change it undoes.
  ArmSignalPath();
  const termios raw = RawModes(found_);
  tcsetattr(fd_, TCSANOW, &raw);
  std::string bytes;
  if (!nested_) bytes += kEnterAlternateScreen;
  bytes += kProgramModes;
  Write(bytes);
  taken_ = true;
  SetTerminalHolder(TerminalHolder::kProgram);
  ChooseKeyProtocol(questions);
}

// Asked once the keyboard is raw, so the answers are neither echoed nor held for a whole line.
void TerminalSession::ChooseKeyProtocol(TerminalQuestions questions) {
  const auto asked = std::chrono::steady_clock::now();
  replies_ = QueryTerminal(fd_, kQueryTimeout, questions);
  // The device attributes come last: without them, any answer may still be coming.
  if (!replies_.deviceAttributes) lateRepliesDue_ = asked + kLateAnswerWindow;
  keyProtocol_ = replies_.keyboardFlags ? KeyProtocol::kKitty : KeyProtocol::kModifyOtherKeys;
  ArmSignalPath();
  Write(KeyProtocolOn(keyProtocol_));
}

void TerminalSession::ArmSignalPath() {
  // The key protocol is switched off while the alternate screen still shows: kitty keeps a stack
  // of flags for each screen.
  // A picture's sequence that the signal cut short (a frame still going out) is closed first; a
  // string terminator on its own does nothing.
  std::string undo(kStringTerminator);
  undo += kNormalModes;
  undo += KeyProtocolOff(keyProtocol_);
  if (!nested_) undo += kLeaveAlternateScreen;
  const std::string retake = ResumeBytes(nested_, keyProtocol_);
  // No signal may find the plan half written.
  sigset_t every;
  sigset_t before;
  sigfillset(&every);
  pthread_sigmask(SIG_BLOCK, &every, &before);
  ArmSignalRestore({.fd = EndFd(),
                    .found = found_,
                    .undo = undo,
                    .taken = RawModes(found_),
                    .retake = retake,
                    .mouseReportsOn = kMouseReportsOn,
                    .childScreen = nested_ ? std::string_view() : kEnterAlternateScreen});
  if (taken_) SetTerminalHolder(TerminalHolder::kProgram);
  if (mouseReports_) SetSignalMouseReports(true);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void TerminalSession::HandOver(int cursorRow, int cursorColumn) {
  if (!taken_) return;
  SetTerminalHolder(TerminalHolder::kChild);
  std::string bytes(kNormalModes);
  bytes += KeyProtocolOff(keyProtocol_);
  AppendCursorMove(bytes, cursorRow, cursorColumn);
  Write(bytes);
  // The keyboard's own modes (line input, echo, signal keys) come back in the child, once the
  // terminal's foreground is its own: a Ctrl+C meanwhile must not reach the shell.
  taken_ = false;
}

void TerminalSession::TakeBack() {
  if (!ok() || taken_) return;
  ApplyProgramModes();
  taken_ = true;
  SetTerminalHolder(TerminalHolder::kProgram);
}

void TerminalSession::GiveBack(std::string_view epilogue) {
  if (!taken_) return;
  SetTerminalHolder(TerminalHolder::kNobody);
  std::string bytes(kNormalModes);
  bytes += KeyProtocolOff(keyProtocol_);
  if (!nested_) bytes += kLeaveAlternateScreen;
  bytes += epilogue;
  // The modes are set once the bytes are out, or given up on; a wait for the terminal to drain
  // could last as long as nobody reads it.
  WriteAtEnd(bytes);
  tcsetattr(EndFd(), TCSANOW, &found_);
  taken_ = false;
  mouseReports_ = false;
  SetSignalMouseReports(false);
}

void TerminalSession::SetMouseReports(bool on) {
  if (on == mouseReports_) return;
  mouseReports_ = on;
  SetSignalMouseReports(on);
  if (taken_) Write(on ? kMouseReportsOn : kMouseReportsOff);
}

std::string TerminalSession::TakeQueued() {
  std::string rest = queued_.substr(queuedSent_);
  queued_.clear();
  queuedSent_ = 0;
  return rest;
}

void TerminalSession::SendQueued() {
  if (gone_) return;
  // Through the ends' descriptor, non-blocking for good, so the program's own stays as it was and
  // no mode is switched for a frame. (Where /dev/tty opens only once, the frame waits for the
  // terminal like any other write.)
  const Written done = WriteWhatFits(EndFd(), std::string_view(queued_).substr(queuedSent_));
  queuedSent_ += done.taken;
  if (done.failed) gone_ = true;
  if (!HasQueued()) TakeQueued();
}

void TerminalSession::Write(std::string_view bytes) {
  if (gone_) return;
  // The rest of a queued frame first: the terminal is in the middle of its sequence.
  if (HasQueued() && !WriteFully(fd_, TakeQueued())) gone_ = true;
  if (!gone_ && !WriteFully(fd_, bytes)) gone_ = true;
}

void TerminalSession::WriteAtEnd(std::string_view bytes) {
  if (endFd_ < 0) {
    Write(bytes);
    return;
  }
  std::string all = TakeQueued();
  all += bytes;
  if (!WriteFully(endFd_, all, kTerminalStallMilliseconds)) gone_ = true;
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {80, 25, 0, 0};
  }
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

}  // namespace host
