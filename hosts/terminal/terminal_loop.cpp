#include "hosts/terminal/terminal_loop.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>  // program_invocation_short_name: the shell or a companion
#include <string>

#include "hosts/common/key_burst.h"
#include "hosts/terminal/graphics_frame.h"
#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/terminal_signals.h"
#include "pc/program_end.h"

namespace host {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// An idle text screen rests until input or a signal (a resize, a stop) comes: nothing on it waits
// on the clock (the terminal blinks blinking cells itself), so an idle menu never wakes.
constexpr microseconds kUntilInput = microseconds::max();
// A lone Esc is the Esc key once no more bytes of a sequence follow within this time.
constexpr microseconds kEscapeTimeout{50000};
// The rest of a paste cut off by a command is dropped until its end, or until no byte of it came
// for this long.
constexpr milliseconds kPasteQuiet{200};
// However long the rest of a paste goes on, the command starts after this.
constexpr milliseconds kLongestDrop{2000};
// A frame stops making itself after this long and leaves the rest to the next, so keys are read
// and passes made meanwhile, whatever the terminal's size.
constexpr milliseconds kLongestFrameMaking{40};

// A terminal that says it is bigger than a display can be is driven as that much of it (its top
// left), its pixels in proportion, so nothing drawn for it grows with what it claims.
TerminalSize WithinDisplayBounds(TerminalSize size) {
  if (size.columns > kMostTerminalColumns) {
    size.pixelWidth =
        static_cast<int>(static_cast<long>(size.pixelWidth) * kMostTerminalColumns / size.columns);
    size.columns = kMostTerminalColumns;
  }
  if (size.rows > kMostTerminalRows) {
    size.pixelHeight =
        static_cast<int>(static_cast<long>(size.pixelHeight) * kMostTerminalRows / size.rows);
    size.rows = kMostTerminalRows;
  }
  return size;
}

timespec AsTimespec(microseconds duration) {
  return {static_cast<time_t>(duration.count() / 1000000),
          static_cast<long>(duration.count() % 1000000 * 1000)};
}

// Waits for the terminal to have input, for `timeout` or, with kUntilInput, for as long as it
// takes. Without a time-out, a resize or a resume asked for just before the wait would go unseen
// until the next key: the signals that ask for them are held back until ppoll waits, and one that
// has asked already makes the wait end at once.
int PollTerminal(pollfd& terminal, microseconds timeout) {
  if (timeout != kUntilInput) {
    const timespec rest = AsTimespec(timeout);
    return ppoll(&terminal, 1, &rest, nullptr);
  }
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  for (int redrawing : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&held, redrawing);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  const timespec now{0, 0};
  const int ready = ppoll(&terminal, 1, RedrawRequested() ? &now : nullptr, &before);
  const int pollError = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = pollError;
  return ready;
}

constexpr int kNoticeForeground = 7;  // the PC's light grey

std::string SizeText(ViewSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

// Broken into lines that fit the terminal's width, since with autowrap off a longer line would be
// cut where the terminal ends; the two sizes are never split. Light grey on black, as every screen
// of the program, whatever the terminal's own colours.
std::string SizeNotice(ViewSize needed, TerminalSize size,
                       const TerminalCapabilities& capabilities) {
  const ColorDepth depth = capabilities.colorDepth;
  const std::string neededText = SizeText(needed) + ";";
  const std::string actual = SizeText({size.columns, size.rows}) + ".";
  const std::array<std::string_view, 16> words = {program_invocation_short_name,
                                                  "needs",
                                                  "a",
                                                  "terminal",
                                                  "of",
                                                  "at",
                                                  "least",
                                                  neededText,
                                                  "this",
                                                  "one",
                                                  "is",
                                                  actual,
                                                  "Ctrl+C",
                                                  "or",
                                                  "q",
                                                  "leaves."};
  std::string notice;
  AppendBlackScreen(notice, size.columns, size.rows, {}, capabilities);
  AppendColors(notice, kNoticeForeground, 0, depth);
  std::string line;
  int row = 1;
  auto endLine = [&] {
    if (row <= size.rows) {
      AppendCursorMove(notice, row, 1);
      notice += line;
    }
    ++row;
    line.clear();
  };
  for (std::string_view word : words) {
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > size.columns) endLine();
    if (!line.empty()) line.push_back(' ');
    line += word;
  }
  endLine();
  notice += kResetColors;
  return notice;
}

// The keys that leave at the size notice: Ctrl+C, as the interrupt it stands for, and q.
bool LeavesAtNotice(pc::BiosKey key) {
  constexpr uint8_t kCtrlC = 3;
  return !key.IsExtended() &&
         (key.character == kCtrlC || key.character == 'q' || key.character == 'Q');
}

}  // namespace

TerminalLoop::TerminalLoop(TerminalSession& session, TerminalCapabilities capabilities, pc::Pc& pc)
    : session_(session),
      capabilities_(capabilities),
      pc_(pc),
      writer_(capabilities),
      decoder_(capabilities.utf8),
      graphicsEnvironment_(ReadGraphicsEnvironment()),
      schedule_(steady_clock::now()),
      rest_(schedule_, {.draw = [this](HostRest::Reason reason) { return DrawAtRest(reason); },
                        .wait = [this](const HostRest::Wait& wait) { WaitAtRest(wait); }}),
      size_(WithinDisplayBounds(session.Size())),
      answersOutstanding_(session.lateRepliesDue().has_value()),
      lateRepliesDue_(session.lateRepliesDue()),
      sixelSizes_(session.replies().sixelSizes) {
  // The start of an answer that the start's wait cut off is finished with the rest of it.
  std::vector<InputEvent> none;
  decoder_.Feed(session.replies().cutShort, none);
  decoder_.TakeAnswerBytes();
  lastInput_ = steady_clock::now();
}

bool TerminalLoop::ReportsOnScreen() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// A graphics picture is scaled to whatever there is; the text screen fits where its view does.
bool TerminalLoop::Fits() {
  return pc_.display.graphics() || ChooseView();
}

// The view changes only at a full draw, so it never shifts while the screen changes, unless
// something came into a row or column it leaves out: then that is a new screen, drawn in full.
// While the screen does not fit, every update looks again.
bool TerminalLoop::ChooseView() {
  const pc::DisplayAdapter& display = pc_.display;
  const auto cells = display.Cells();
  const ViewSize screen{display.textColumns(), display.textRows()};
  const bool sameScreen =
      view_ && view_->screenColumns == screen.columns && view_->screenRows == screen.rows;
  if (viewChosen_ && sameScreen && !HidesContent(cells, *view_)) return true;
  const std::optional<ScreenView> view = FitView(cells, screen, {size_.columns, size_.rows});
  if (view != view_) clearNeeded_ = true;
  view_ = view;
  viewChosen_ = true;
  return view_.has_value();
}

pc::TextArea TerminalLoop::RoomForText() {
  HandleSignalRequests();
  return {size_.columns, size_.rows};
}

void TerminalLoop::Invalidate() {
  writer_.Invalidate();
  graphicsFrame_.Invalidate();
  clearNeeded_ = true;
  viewChosen_ = false;
  noticeShown_ = false;  // a notice shown before a resize names the old size
}

void TerminalLoop::HandleSignalRequests() {
  // The signal path took the terminal again as the process came back from a stop; what it
  // showed meanwhile is unknown.
  if (TakeResumeRequest()) Invalidate();
  if (TakeResizeRequest()) {
    size_ = WithinDisplayBounds(session_.Size());
    Invalidate();
    AskSixelSizes();
  }
}

void TerminalLoop::AskSixelSizes() {
  // A terminal that did not answer at start will not now.
  if (sixelSizes_.empty() || !session_.taken()) return;
  session_.Write(kSixelSizeQueries);
  sixelSizesDue_ = 2;
  freshSixelSizes_.clear();
}

GraphicsOutputSettings TerminalLoop::GraphicsSettings() const {
  GraphicsOutputSettings settings;
  // The terminal told at start whether it draws sixels; its word counts where the environment
  // names no protocol and no multiplexer answered in its place.
  const TerminalReplies& replies = session_.replies();
  settings.protocol = graphicsEnvironment_.protocol;
  if (graphicsEnvironment_.sixelsIfAnswered && DrawsSixels(replies)) {
    settings.protocol = GraphicsProtocol::kSixels;
  }
  if (settings.protocol == GraphicsProtocol::kSixels) {
    const PixelSize most = MostSixelPixels(sixelSizes_);
    settings.sixelMostWidth = most.width;
    settings.sixelMostHeight = most.height;
  }
  settings.colorDepth = capabilities_.colorDepth;
  settings.erasesInBackground = capabilities_.erasesInBackground;
  settings.utf8 = capabilities_.utf8;
  settings.sextants = graphicsEnvironment_.drawsSextants;
  // The cell size from the terminal's size in pixels, rounded down, else from its answer; one
  // that no display has counts as unknown.
  const int cellWidth = size_.pixelWidth / std::max(1, size_.columns);
  const int cellHeight = size_.pixelHeight / std::max(1, size_.rows);
  if (PlausibleCellSize(cellWidth, cellHeight)) {
    settings.cellWidthPixels = cellWidth;
    settings.cellHeightPixels = cellHeight;
  } else if (const std::optional<CellPixels> cell = ReportedCellSize(replies)) {
    settings.cellWidthPixels = cell->width;
    settings.cellHeightPixels = cell->height;
  }
  return settings;
}

// Between the text screen and a graphics picture: mouse motion reports only while a picture
// shows, so in text mode the person can select text as usual.
void TerminalLoop::SwitchPresentation() {
  const bool graphics = pc_.display.graphics();
  if (graphics == schedule_.showingGraphics()) return;
  if (!graphics) session_.Write(graphicsFrame_.Leave(GraphicsSettings()));
  // A new picture's first pass is due at once.
  schedule_.SwitchTo(graphics, steady_clock::now());
  session_.SetMouseReports(graphics);
  Invalidate();
}

bool TerminalLoop::Present() {
  HandleSignalRequests();
  if (!session_.taken()) return false;
  SwitchPresentation();
  const bool changed = schedule_.showingGraphics() ? (PresentGraphics(), false) : PresentText();
  // Every write says a gone terminal in one way, looked at here once this pass has written.
  if (session_.gone()) throw TerminalGone{};
  return changed;
}

bool TerminalLoop::PresentText() {
  const pc::DisplayAdapter& display = pc_.display;
  if (!ChooseView()) {
    if (!noticeShown_) {
      const ViewSize needed =
          NeededSize(display.Cells(), {display.textColumns(), display.textRows()});
      session_.Write(SizeNotice(needed, size_, capabilities_));
    }
    noticeShown_ = true;
    clearNeeded_ = true;
    writer_.Invalidate();
    return false;
  }
  noticeShown_ = false;
  std::string frame;
  // Whatever lies around the screen in a bigger terminal is black, as around a PC's picture on its
  // monitor, drawn once per full draw.
  if (clearNeeded_) {
    AppendBlackScreen(frame, size_.columns, size_.rows,
                      {view_->terminalTop, view_->terminalLeft, view_->rows, view_->columns},
                      capabilities_);
    writer_.Invalidate();
  }
  clearNeeded_ = false;
  frame += writer_.Update(display.Cells(), *view_);
  if (frame.empty()) return false;
  session_.Write(frame);
  return true;
}

void TerminalLoop::PresentGraphics() {
  // A frame the terminal has not taken yet holds the next back: what changed meanwhile waits in
  // the damage record for a later frame, and the saver's passes go on at their pace.
  if (session_.HasQueued()) {
    session_.SendQueued();
    if (session_.HasQueued()) return;
  }
  const auto now = steady_clock::now();
  if (!framePace_.Due(now)) return;
  const GraphicsOutputSettings settings = GraphicsSettings();
  if (!clearNeeded_ &&
      !graphicsFrame_.NeedsRender(pc_.display, size_.columns, size_.rows, settings)) {
    return;
  }
  std::string frame;
  if (clearNeeded_) AppendClearTerminal(frame);
  clearNeeded_ = false;
  frame += graphicsFrame_.Render(pc_.display, size_.columns, size_.rows, settings,
                                 now + kLongestFrameMaking);
  // A big terminal makes a frame dear: frames then come less often.
  framePace_.Shown(now, std::chrono::duration_cast<microseconds>(steady_clock::now() - now));
  if (frame.empty()) return;
  session_.Queue(frame);
  session_.SendQueued();
}

void TerminalLoop::Bound(SessionBounds bounds) {
  bounds_ = bounds;
  boundFrom_ = lastKey_ = steady_clock::now();
}

microseconds TerminalLoop::UntilOverdue() const {
  if (!bounds_) return kUntilInput;
  const auto due = std::min(lastKey_ + bounds_->withoutKey, boundFrom_ + bounds_->inAll);
  const auto left = std::chrono::duration_cast<microseconds>(due - steady_clock::now());
  if (left <= microseconds{0}) throw SessionOverdue{};
  return left;
}

void TerminalLoop::Idle(pc::KeyboardBuffer& keyboard) {
  rest_.Idle(keyboard, pc_.display.modeFacts());
}

void TerminalLoop::Pause(milliseconds duration) {
  rest_.Pause(duration);
}

bool TerminalLoop::DrawAtRest(HostRest::Reason reason) {
  // A session past its bounds ends at the program's poll, before anything more is sent.
  if (reason == HostRest::Reason::kPoll) UntilOverdue();
  return Present();
}

void TerminalLoop::WaitAtRest(const HostRest::Wait& wait) {
  // The program's polls rest no longer than the session's bounds; a pause is short.
  microseconds slice = wait.reason == HostRest::Reason::kPoll ? UntilOverdue() : kUntilInput;
  if (wait.lookOnly) {
    slice = microseconds{0};
  } else if (const std::optional<microseconds> left = RestBefore(wait.until, steady_clock::now())) {
    slice = std::min(slice, *left);
  }
  WaitForInput(slice, pc_.keyboard);
}

void TerminalLoop::WaitForInput(microseconds slice, pc::KeyboardBuffer& keyboard) {
  std::vector<InputEvent> events;
  microseconds timeout = slice;
  const bool pending = decoder_.HasPending();
  // Bytes that came while the host was busy are read before a sequence is judged cut short,
  // so a long burst of keys never has one of its Esc bytes taken for the Esc key. While an answer
  // asked for at start is still due, what looks like a lone Esc may be its first byte.
  auto cutShortAt = lastInput_ + kEscapeTimeout;
  if (lateRepliesDue_ && *lateRepliesDue_ > cutShortAt) cutShortAt = *lateRepliesDue_;
  // An answer under way (to the start's questions, or to those a resize asks) is waited for to its
  // end, however slowly it comes: cut short, its rest would be typed as keys.
  const bool answerUnderWay =
      (answersOutstanding_ || sixelSizesDue_ > 0) && decoder_.InsideSequence();
  if (pending && !answerUnderWay) {
    const auto left = std::chrono::duration_cast<microseconds>(cutShortAt - steady_clock::now());
    timeout = std::clamp(left, microseconds{0}, timeout);
  }

  // A frame still going out is sent on as the terminal takes it.
  const short wanted = session_.HasQueued() ? POLLIN | POLLOUT : POLLIN;
  pollfd terminal{session_.fd(), wanted, 0};
  int ready = PollTerminal(terminal, timeout);
  if (ready < 0) {
    if (errno == EINTR) return;  // a signal: the next idle handles what it asked for
    throw TerminalGone{};
  }
  if (ready > 0 && (terminal.revents & POLLOUT)) {
    session_.SendQueued();
    if (session_.gone()) throw TerminalGone{};
    if (!(terminal.revents & (POLLIN | POLLERR | POLLNVAL | POLLHUP))) return;
  }
  if (ready == 0) {
    if (pending && !answerUnderWay && steady_clock::now() >= cutShortAt) {
      decoder_.Timeout(events);
      Deliver(events, keyboard);
    }
    return;
  }
  // A resize that came before these bytes decides whether they are acted on, even when it
  // arrived after this idle's update.
  HandleSignalRequests();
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
  NoteAnswers(lastInput_);
  Deliver(events, keyboard);
}

void TerminalLoop::NoteAnswers(steady_clock::time_point now) {
  // The sizes asked after a resize: once both came, the picture is laid out for them (a frame
  // whose settings changed is drawn whole).
  for (const PixelSize size : decoder_.TakeSixelSizes()) {
    if (sixelSizesDue_ == 0) continue;
    freshSixelSizes_.push_back(size);
    if (--sixelSizesDue_ == 0) sixelSizes_ = freshSixelSizes_;
  }
  const bool answerBytes = decoder_.TakeAnswerBytes();
  if (decoder_.TakeDeviceAttributes()) {
    answersOutstanding_ = false;
    lateRepliesDue_.reset();
  } else if (answersOutstanding_ && answerBytes) {
    // The next answer follows this one, as slowly.
    lateRepliesDue_ = now + kLateAnswerWindow;
  } else if (lateRepliesDue_ && now >= *lateRepliesDue_) {
    lateRepliesDue_.reset();
  }
}

void TerminalLoop::Deliver(const std::vector<InputEvent>& events, pc::KeyboardBuffer& keyboard) {
  // A key or the pointer, acted on or not: someone is there.
  if (!events.empty()) lastKey_ = steady_clock::now();
  // Keys typed while the terminal is too small are not acted on, nothing of the screen showing,
  // but the notice's way out.
  if (!Fits()) {
    for (const InputEvent& event : events) {
      if (event.kind == InputEvent::Kind::kKey && LeavesAtNotice(event.key)) {
        throw pc::ProgramInterrupted{};
      }
    }
    return;
  }
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::kKey) {
      keyboard.Push(event.key);
    } else {
      MovePointer(event.mouse);
    }
  }
}

void TerminalLoop::DropInputBeforeCommand(bool interactive) {
  // Keys read with the one that starts the command came on its heels: a burst's.
  const bool keysFollowed = !pc_.keyboard.Empty() || decoder_.HasPending();
  pc_.keyboard.Clear();
  // A paste is text for the menu, never commands for the child: what is left of a bracketed one
  // is read and dropped here, up to its end or until the terminal has been quiet for a while.
  const bool pasteOpen = decoder_.InPaste();
  if (pasteOpen) {
    DropArrivingInput(kPasteQuiet, steady_clock::now() + kLongestDrop, /*toPasteEnd=*/true);
  }
  if (interactive) DropKeyBurst(keysFollowed || pasteOpen);
  if (interactive || pasteOpen) tcflush(session_.fd(), TCIFLUSH);
  // An answer to the start's questions half read before the start-up command is read on after it,
  // not typed; nothing else of it is kept.
  if (interactive || pasteOpen || !answersOutstanding_) decoder_ = InputDecoder(capabilities_.utf8);
}

void TerminalLoop::DropKeyBurst(bool keysFollowed) {
  KeyBurst burst(steady_clock::now());
  if (keysFollowed) burst.KeyCame(steady_clock::now());
  std::array<char, 4096> bytes;
  while (const std::optional<microseconds> wait = burst.Wait(steady_clock::now())) {
    pollfd terminal{session_.fd(), POLLIN, 0};
    const timespec rest = AsTimespec(*wait);
    const int ready = ppoll(&terminal, 1, &rest, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    if (ready < 0 || !(terminal.revents & POLLIN)) return;
    const ssize_t count = read(session_.fd(), bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) return;
    burst.KeyCame(steady_clock::now());
  }
}

void TerminalLoop::DropArrivingInput(milliseconds quiet, steady_clock::time_point deadline,
                                     bool toPasteEnd) {
  std::vector<InputEvent> dropped;
  std::array<char, 4096> bytes;
  while (!toPasteEnd || decoder_.InPaste()) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left <= milliseconds{0}) return;
    pollfd terminal{session_.fd(), POLLIN, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(std::min(quiet, left).count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(terminal.revents & POLLIN)) return;
    const ssize_t count = read(session_.fd(), bytes.data(), bytes.size());
    if (count <= 0) return;
    decoder_.Feed(std::string_view(bytes.data(), static_cast<size_t>(count)), dropped);
    NoteAnswers(steady_clock::now());
    dropped.clear();
  }
}

void TerminalLoop::RetakeAfterCommand() {
  size_ = WithinDisplayBounds(session_.Size());
  Invalidate();
  AskSixelSizes();
}

// The pointer goes to the pixel of the picture under the reported cell's centre.
void TerminalLoop::MovePointer(const MouseReport& report) {
  if (!pc_.display.graphics()) return;
  const FramePlacement place = PlaceFrame(size_.columns, size_.rows, GraphicsSettings());
  if (place.columns <= 0 || place.rows <= 0) return;
  const double across = (report.column - 1 - place.left + 0.5) / place.columns;
  const double down = (report.row - 1 - place.top + 0.5) / place.rows;
  const int width = pc_.display.pixelWidth();
  const int height = pc_.display.pixelHeight();
  pc_.mouse.MoveTo(
      static_cast<int16_t>(std::clamp(static_cast<int>(across * width), 0, width - 1)),
      static_cast<int16_t>(std::clamp(static_cast<int>(down * height), 0, height - 1)));
}

}  // namespace host
