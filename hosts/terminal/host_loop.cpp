#include "hosts/terminal/host_loop.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <thread>

#include "hosts/terminal/terminal_signals.h"

namespace host {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Short enough that the program never seems to lag, long enough that an idle menu costs nothing.
constexpr milliseconds kIdleSlice{10};
// A lone Esc is the Esc key once no more bytes of a sequence follow within this time.
constexpr milliseconds kEscapeTimeout{50};

constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[H\x1b[2J";

std::string SizeNotice(TerminalSize size) {
  return std::string(kClearTerminal) + "qpl1 needs a terminal of at least 80 x 25; this one is " +
         std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".";
}

}  // namespace

HostLoop::HostLoop(TerminalSession& session, TerminalCapabilities capabilities, pc::Pc& pc)
    : session_(session),
      capabilities_(capabilities),
      pc_(pc),
      writer_(capabilities),
      decoder_(capabilities.utf8),
      size_(session.Size()),
      lastInput_(steady_clock::now()) {}

bool HostLoop::ReportsOnScreen() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool HostLoop::Fits() const {
  return size_.columns >= pc_.display.textColumns() && size_.rows >= pc_.display.textRows();
}

void HostLoop::Invalidate() {
  writer_.Invalidate();
  clearNeeded_ = true;
}

void HostLoop::HandleSignalRequests() {
  if (TakeResumeRequest()) {
    session_.TakeBack();
    Invalidate();
  }
  if (TakeResizeRequest()) {
    size_ = session_.Size();
    Invalidate();
  }
}

void HostLoop::Present() {
  HandleSignalRequests();
  if (!session_.taken()) return;
  if (!Fits()) {
    if (!noticeShown_) session_.Write(SizeNotice(size_));
    noticeShown_ = true;
    clearNeeded_ = true;
    writer_.Invalidate();
    return;
  }
  noticeShown_ = false;
  std::string frame;
  // Whatever lies beside the 80 x 25 screen in a bigger terminal is cleared once per full draw.
  if (clearNeeded_) frame = kClearTerminal;
  clearNeeded_ = false;
  frame += writer_.Update(pc_.display.Cells());
  if (!frame.empty() && !session_.Write(frame)) throw TerminalGone{};
}

void HostLoop::Idle(pc::KeyboardBuffer& keyboard) {
  Present();
  WaitForInput(kIdleSlice, keyboard);
}

void HostLoop::Pause(milliseconds duration) {
  const auto until = steady_clock::now() + duration;
  Present();
  for (auto now = steady_clock::now(); now < until; now = steady_clock::now()) {
    WaitForInput(std::chrono::duration_cast<milliseconds>(until - now) + milliseconds{1},
                 pc_.keyboard);
  }
}

void HostLoop::WaitForInput(milliseconds slice, pc::KeyboardBuffer& keyboard) {
  std::vector<InputEvent> events;
  milliseconds timeout = slice;
  if (decoder_.HasPending()) {
    auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - lastInput_);
    if (waited >= kEscapeTimeout) {
      decoder_.Timeout(events);
      Deliver(events, keyboard);
      return;
    }
    timeout = std::min(timeout, kEscapeTimeout - waited);
  }

  pollfd terminal{session_.fd(), POLLIN, 0};
  int ready = poll(&terminal, 1, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return;  // a signal: the next idle handles what it asked for
    throw TerminalGone{};
  }
  if (ready == 0) return;
  if (terminal.revents & (POLLERR | POLLNVAL)) throw TerminalGone{};
  if (!(terminal.revents & POLLIN)) throw TerminalGone{};  // hung up with nothing left to read

  std::array<char, 4096> bytes;
  ssize_t count = read(session_.fd(), bytes.data(), bytes.size());
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    throw TerminalGone{};
  }
  if (count == 0) throw TerminalGone{};
  lastInput_ = steady_clock::now();
  decoder_.Feed(std::string_view(bytes.data(), static_cast<size_t>(count)), events);
  Deliver(events, keyboard);
}

void HostLoop::Deliver(const std::vector<InputEvent>& events, pc::KeyboardBuffer& keyboard) {
  // Keys typed while the terminal is too small are not acted on: nothing of the screen shows.
  if (!Fits()) return;
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::Key) keyboard.Push(event.key);
  }
}

}  // namespace host
