#include "hosts/browser/browser_loop.h"

#include <algorithm>
#include <utility>

#include "hosts/browser/changed_lines.h"
#include "hosts/browser/screen_news.h"
#include "hosts/browser/screen_text.h"

namespace host {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::string_view kGraphicsNews = "A graphics screen, the screen saver: a key ends it.";
constexpr std::string_view kPromptNews =
    "At the DOS prompt Tab is the program's: Esc then Tab leaves the screen.";

}  // namespace

BrowserLoop::BrowserLoop(Page& page, pc::GlyphSet textFont, pc::Pc& pc)
    : page_(page),
      renderer_(std::move(textFont)),
      updater_(renderer_),
      pc_(pc),
      schedule_(Clock::now()),
      rest_(schedule_, {.draw = [this](HostRest::Reason) { return Present(); },
                        .wait =
                            [this](const HostRest::Wait& wait) {
                              // The page sees input only while it rests: the one more poll after
                              // a change is the program's own.
                              if (!wait.lookOnly) Wait(wait.until);
                            }}) {}

bool BrowserLoop::Present() {
  const auto now = Clock::now();
  if (schedule_.SwitchTo(pc_.display.graphics(), now)) {
    page_.SetPointerOwned(schedule_.showingGraphics());
  }
  if (const bool entry = pc_.display.cursorVisible() && !schedule_.showingGraphics();
      entry != textEntry_) {
    textEntry_ = entry;
    promptOpened_ = entry;
    page_.SetTextEntry(entry);
  }
  // The VGA's blinking cursor where a DOS prompt shows it; the program's own screens hide it.
  ScreenContent next = ScreenSchedule::Take(pc_.display, /*withCursor=*/true);
  schedule_.SetBlink(next, now);
  if (schedule_.Consider(next, now) != ScreenSchedule::Frame::kDue) return false;
  updater_.Update(pc_.display, {.blink = next.blink, .cursor = next.cursor});
  const std::vector<LineBand> bands = ChangedBands(updater_.changed());
  for (const LineBand& band : bands) page_.ShowLines(updater_.frame(), band.first, band.count);
  if (!bands.empty()) ++framesShown_;
  schedule_.Shown(std::move(next), now);
  ShowText();
  return !bands.empty();
}

void BrowserLoop::ShowText() {
  const bool graphics = pc_.display.graphics();
  const std::span<const pc::TextCell> cells =
      graphics ? std::span<const pc::TextCell>() : pc_.display.Cells();
  const int columns = pc_.display.textColumns();
  std::string fresh;
  if (graphics) {
    if (!graphicsShown_) fresh = kGraphicsNews;
  } else if (!std::equal(cells.begin(), cells.end(), cellsShown_.begin(), cellsShown_.end())) {
    fresh = ScreenNews(cellsShown_, cells, columns);
  }
  if (promptOpened_) fresh = JoinNews(std::move(fresh), kPromptNews);
  promptOpened_ = false;
  graphicsShown_ = graphics;
  cellsShown_.assign(cells.begin(), cells.end());
  if (!fresh.empty()) {
    // What one key brought is said whole: the quit's question and then its highlight.
    news_ = eventsTaken_ == eventsAtNews_ ? JoinNews(std::move(news_), fresh) : std::move(fresh);
    eventsAtNews_ = eventsTaken_;
    page_.Announce(news_);
  }

  std::string text;
  if (!graphics) {
    const std::optional<Highlight> highlight = FindHighlight(cells, columns);
    text = ScreenText(cells, columns,
                      highlight ? std::optional<TextRun>(highlight->run) : std::nullopt);
  }
  if (text == textShown_) return;
  textShown_ = std::move(text);
  page_.ShowText(textShown_);
}

void BrowserLoop::Idle(pc::KeyboardBuffer& keyboard) {
  rest_.Idle(keyboard, pc_.display.modeFacts());
}

void BrowserLoop::HoldLastScreen() {
  // The program has gone: keys it left unread are nobody's.
  pc_.keyboard.Clear();
  for (;;) Wait(std::nullopt);
}

void BrowserLoop::Pause(milliseconds duration) {
  rest_.Pause(duration);
}

void BrowserLoop::Wait(std::optional<Clock::time_point> until) {
  for (;;) {
    const uint64_t eventsBefore = eventsTaken_;
    RestUntil(EarliestDeadline({until, schedule_.NextRedraw(Clock::now())}));
    if (eventsTaken_ != eventsBefore) return;
    Present();
    if (until && Clock::now() >= *until) return;
  }
}

void BrowserLoop::RestUntil(std::optional<Clock::time_point> deadline) {
  const std::optional<microseconds> rest = RestBefore(deadline, Clock::now());
  if (!rest) {
    page_.Rest(std::nullopt);
    return;
  }
  // Rounded up, so that the rest never ends just before what it waits for.
  page_.Rest(std::chrono::ceil<milliseconds>(*rest));
}

bool BrowserLoop::KeyDown(const BrowserKey& key) {
  const std::optional<pc::BiosKey> bios = KeyFromBrowser(key);
  if (!bios) return false;
  pc_.keyboard.Push(*bios);
  ++eventsTaken_;
  return true;
}

void BrowserLoop::Text(std::string_view utf8) {
  for (pc::BiosKey key : KeysFromBrowserText(utf8)) pc_.keyboard.Push(key);
  ++eventsTaken_;
}

// The pointer goes to the pixel of the picture under it, in pixels of the mode, in every mode, so
// that a picture that starts knows where it is; only over a graphics picture, which follows it,
// is a move news for the program.
void BrowserLoop::PointerAt(double x, double y) {
  // A point of the picture, not of the mode showing now: the driver answers in the pixels of
  // whichever mode is asked about, as it does for the window.
  pc_.mouse.PlaceOnPicture(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
  if (schedule_.showingGraphics()) ++eventsTaken_;
}

}  // namespace host
