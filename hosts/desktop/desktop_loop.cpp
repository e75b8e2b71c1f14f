#include "hosts/desktop/desktop_loop.h"

#include <algorithm>
#include <utility>

#include "hosts/desktop/sdl_keys.h"

namespace host {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A graphics mode without a pace of its own polls this often.
constexpr microseconds kUnpacedPass{1000000 / 20};

}  // namespace

DesktopLoop::DesktopLoop(SdlWindow& window, pc::GlyphSet textFont, pc::Pc& pc,
                         DesktopLoopSettings settings)
    : window_(window),
      renderer_(std::move(textFont)),
      pc_(pc),
      settings_(std::move(settings)),
      start_(Clock::now()),
      updater_(renderer_),
      childReadyEvent_(SDL_RegisterEvents(1)) {
  if (childReadyEvent_ == static_cast<uint32_t>(-1)) {
    throw WindowError("SDL has no event type left for a command's terminal");
  }
}

void DesktopLoop::SetOverlay(std::span<const pc::TextCell> cells,
                             std::optional<pc::CellPosition> cursor) {
  overlay_.assign(cells.begin(), cells.end());
  overlayCursor_ = cursor;
}

void DesktopLoop::ClearOverlay() {
  overlay_.clear();
  overlayCursor_.reset();
}

DesktopLoop::Shown DesktopLoop::WhatToShow(Clock::time_point now) const {
  Shown next;
  next.mode = pc_.display.mode();
  if (!overlay_.empty()) {
    next.mode = pc::kTextMode;
    next.cells = overlay_;
    next.cursor = overlayCursor_;
  } else if (pc_.display.graphics()) {
    next.pictureVersion = pc_.display.pictureVersion();
  } else {
    const std::span<const pc::TextCell> cells = pc_.display.Cells();
    next.cells.assign(cells.begin(), cells.end());
  }
  // The clock changes the picture only where something blinks.
  const pc::BlinkPhase phase = pc::BlinkPhaseAt(now - start_);
  next.blink.charactersShown = !pc::AnyBlinks(next.cells) || phase.charactersShown;
  next.blink.cursorShown = !next.cursor || phase.cursorShown;
  return next;
}

bool DesktopLoop::Blinking() const {
  return shown_ && (shown_->cursor || pc::AnyBlinks(shown_->cells));
}

// When the picture next changes by itself: a frame held back falls due, or a blink turns.
std::optional<DesktopLoop::Clock::time_point> DesktopLoop::NextRedraw() const {
  if (frameHeld_) return framePace_.NextFrame();
  if (!Blinking()) return std::nullopt;
  const auto now = Clock::now();
  // A turn that came since the frame was drawn (a wait may end a little early, the frame just
  // before a turn) is due at once, not after the next one.
  const pc::BlinkPhase phase = pc::BlinkPhaseAt(now - start_);
  const bool charactersDue =
      phase.charactersShown != shown_->blink.charactersShown && pc::AnyBlinks(shown_->cells);
  const bool cursorDue = phase.cursorShown != shown_->blink.cursorShown && shown_->cursor;
  if (charactersDue || cursorDue) return now;
  return now + pc::UntilBlinkChange(now - start_, shown_->cursor.has_value());
}

// The pointer is hidden over a picture, where the program follows the mouse itself.
void DesktopLoop::SwitchPresentation() {
  const bool graphics = pc_.display.graphics() && overlay_.empty();
  if (graphics == showingGraphics_) return;
  showingGraphics_ = graphics;
  window_.SetPointerHidden(graphics);
  pace_.Restart(Clock::now());
  framePace_.Restart();
}

bool DesktopLoop::Present() {
  SwitchPresentation();
  const auto now = Clock::now();
  Shown next = WhatToShow(now);
  if (shown_ && next == *shown_) {
    frameHeld_ = false;
    if (repaintNeeded_) window_.Repaint();
    repaintNeeded_ = false;
    return false;
  }
  if (showingGraphics_ && !framePace_.Due(now)) {
    frameHeld_ = true;
    return false;
  }
  const pc::RenderOptions options{.blink = next.blink, .cursor = next.cursor, .overlay = overlay_};
  updater_.Update(pc_.display, options);
  window_.Show(updater_.frame(), updater_.changed());
  ++framesShown_;
  shown_ = std::move(next);
  framePace_.Shown(now);
  frameHeld_ = false;
  repaintNeeded_ = false;
  return true;
}

void DesktopLoop::Idle(pc::KeyboardBuffer& keyboard) {
  const bool screenChanged = Present();
  if (settings_.onIdle) settings_.onIdle(*this);
  if (showingGraphics_) {
    // The saver polls once a pass: resting here until the pass is due paces it.
    const auto now = Clock::now();
    const auto period = PassPeriod(pc_.display.modeFacts()).value_or(kUnpacedPass);
    const auto until = now + pace_.UntilNextPass(period, now);
    do {
      Wait(until, keyboard);
    } while (keyboard.Empty() && Clock::now() < until);
    return;
  }
  // A program that polls the keyboard and then draws (the quit dialog's highlight) has more to
  // show after a changed screen: it rests only once a poll finds nothing new.
  if (screenChanged && keyboard.Empty()) {
    Wait(Clock::now(), keyboard);
    return;
  }
  Wait(std::nullopt, keyboard);
}

void DesktopLoop::RunChild(ChildTerminal& child) {
  // On the PC the command would have read them; they cannot be handed over as keys it knows.
  pc_.keyboard.Clear();
  // Nor are those that came while the program acted on the key that started the command: the
  // rest of a burst typed into the menu must not end up as a command line.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  DescriptorWatch watch(child.ReadyDescriptor(), childReadyEvent_);
  child_ = &child;
  childWatch_ = &watch;
  struct BackToTheProgram {
    DesktopLoop& loop;
    ~BackToTheProgram() {
      loop.child_ = nullptr;
      loop.childWatch_ = nullptr;
      loop.ClearOverlay();
    }
  } backToTheProgram{*this};
  while (!child.Ended()) {
    Present();
    if (settings_.onIdle) settings_.onIdle(*this);
    Wait(std::nullopt, pc_.keyboard);
  }
}

void DesktopLoop::PumpChild() {
  const bool changed = child_->Pump();
  childWatch_->Rearm();
  if (!changed) return;
  const ChildCursor cursor = child_->Cursor();
  SetOverlay(child_->cells(), cursor.visible
                                  ? std::optional<pc::CellPosition>(
                                        {.row = cursor.row + 1, .column = cursor.column + 1})
                                  : std::nullopt);
}

void DesktopLoop::HoldLastScreen() {
  const auto until = Clock::now() + settings_.lastScreenHeld;
  keyPressed_ = false;
  try {
    Present();
    if (settings_.onIdle) settings_.onIdle(*this);
    while (!keyPressed_ && Clock::now() < until) Wait(until, pc_.keyboard);
  } catch (const WindowClosed&) {
    // The close button only hurries the end along.
  }
}

void DesktopLoop::Pause(milliseconds duration) {
  const auto until = Clock::now() + duration;
  Present();
  while (Clock::now() < until) Wait(until, pc_.keyboard);
}

// Rests until events come or `until` passes (with none, until events come), drawing what falls
// due meanwhile.
void DesktopLoop::Wait(std::optional<Clock::time_point> until, pc::KeyboardBuffer& keyboard) {
  for (;;) {
    if (WaitForEvents(EarliestDeadline({until, NextRedraw()}), keyboard)) return;
    Present();
    if (until && Clock::now() >= *until) return;
  }
}

// Whether events came before the deadline; those that did are handled.
bool DesktopLoop::WaitForEvents(std::optional<Clock::time_point> deadline,
                                pc::KeyboardBuffer& keyboard) {
  SDL_Event event;
  int got = 0;
  const std::optional<microseconds> rest = RestBefore(deadline, Clock::now());
  if (!rest) {
    got = SDL_WaitEvent(&event);
    if (got == 0) throw WindowError(std::string("the window stopped answering: ") + SDL_GetError());
  } else if (*rest == microseconds{0}) {
    got = SDL_PollEvent(&event);
  } else {
    // Rounded up, so that the wait never ends just before what it waits for.
    const auto restMs = std::chrono::ceil<milliseconds>(*rest);
    got = SDL_WaitEventTimeout(&event, static_cast<int>(restMs.count()));
  }
  if (got == 0) return false;
  do {
    Handle(event, keyboard);
  } while (SDL_PollEvent(&event));
  if (repaintNeeded_) {
    window_.Repaint();
    repaintNeeded_ = false;
  }
  return true;
}

void DesktopLoop::Handle(const SDL_Event& event, pc::KeyboardBuffer& keyboard) {
  switch (event.type) {
    case SDL_QUIT:
      throw WindowClosed{};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw WindowClosed{};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          repaintNeeded_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      HandleKey(event.key, keyboard);
      break;
    case SDL_TEXTINPUT:
      if (child_ != nullptr) {
        HandleChildText(event.text.text);
      } else {
        for (pc::BiosKey key : KeysFromText(event.text.text)) keyboard.Push(key);
      }
      break;
    case SDL_MOUSEMOTION:
      MovePointer(event.motion.x, event.motion.y);
      break;
    default:
      if (childWatch_ != nullptr && childWatch_->IsMine(event)) PumpChild();
      break;
  }
}

void DesktopLoop::HandleKey(const SDL_KeyboardEvent& key, pc::KeyboardBuffer& keyboard) {
  const SDL_Keysym& pressed = key.keysym;
  if (TogglesFullScreen(pressed.scancode, pressed.mod)) {
    if (!key.repeat) window_.ToggleFullScreen();
    return;
  }
  if (!key.repeat) keyPressed_ = true;
  if (child_ != nullptr) {
    HandleChildKey(key);
    return;
  }
  const std::optional<pc::BiosKey> bios = KeyFromSdl(pressed.scancode, pressed.mod);
  if (!bios || TypedTextWins(pressed)) return;
  keyboard.Push(*bios);
}

void DesktopLoop::HandleChildKey(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& pressed = key.keysym;
  const std::optional<ChildKeyPress> press =
      ChildKeyFromSdl(pressed.scancode, pressed.sym, pressed.mod);
  if (!press || TypedTextWins(pressed)) return;
  if (press->key) {
    child_->PressKey(*press->key, press->modifiers);
  } else {
    child_->TypeCharacter(press->character, press->modifiers);
  }
}

void DesktopLoop::HandleChildText(const char* utf8) {
  for (char32_t character : CharactersFromText(utf8)) child_->TypeCharacter(character);
}

bool DesktopLoop::TypedTextWins(const SDL_Keysym& pressed) {
  // The text SDL makes of the same key press comes right after it.
  SDL_Event next;
  const bool textFollows =
      SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT;
  if (!textFollows) return false;
  // Right Alt alone is AltGr on most layouts outside the US: what it types counts.
  const bool altGr = (pressed.mod & KMOD_RALT) != 0 && (pressed.mod & (KMOD_LALT | KMOD_CTRL)) == 0;
  if (altGr) return true;
  SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  return false;
}

// The pointer goes to the pixel of the picture under it, in pixels of the mode.
void DesktopLoop::MovePointer(int windowX, int windowY) {
  if (!showingGraphics_) return;
  const SDL_Rect picture = window_.PictureInWindow();
  if (picture.w <= 0 || picture.h <= 0) return;
  const int width = pc_.display.pixelWidth();
  const int height = pc_.display.pixelHeight();
  const int x = static_cast<int>((static_cast<int64_t>(windowX - picture.x) * width) / picture.w);
  const int y = static_cast<int>((static_cast<int64_t>(windowY - picture.y) * height) / picture.h);
  pc_.mouse.MoveTo(static_cast<int16_t>(std::clamp(x, 0, width - 1)),
                   static_cast<int16_t>(std::clamp(y, 0, height - 1)));
}

}  // namespace host
