#include "hosts/desktop/desktop_loop.h"

#include <algorithm>
#include <utility>

#include "hosts/common/key_burst.h"
#include "hosts/desktop/block_elements.h"
#include "hosts/desktop/sdl_keys.h"

namespace host {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

}  // namespace

DesktopLoop::DesktopLoop(SdlWindow& window, pc::GlyphSet textFont, pc::Pc& pc,
                         DesktopLoopSettings settings)
    : window_(window),
      renderer_(std::move(textFont)),
      pc_(pc),
      settings_(std::move(settings)),
      schedule_(Clock::now()),
      rest_(schedule_, {.draw = [this](HostRest::Reason reason) { return DrawAtRest(reason); },
                        .wait =
                            [this](const HostRest::Wait& wait) {
                              Wait(wait.lookOnly ? Clock::now() : wait.until, pc_.keyboard);
                            }}),
      updater_(renderer_),
      childReadyEvent_(SDL_RegisterEvents(1)) {
  if (childReadyEvent_ == static_cast<uint32_t>(-1)) {
    throw WindowError("SDL has no event type left for a command's terminal");
  }
  TakePointerState();
}

void DesktopLoop::SetOverlay(std::span<const pc::TextCell> cells,
                             std::optional<pc::CellPosition> cursor,
                             std::span<const char32_t> shapes) {
  overlay_.assign(cells.begin(), cells.end());
  overlayCursor_ = cursor;
  // Kept only while there is one to draw, so a screen without any costs no copy of the frame.
  if (std::any_of(shapes.begin(), shapes.end(), [](char32_t shape) { return shape != 0; })) {
    overlayShapes_.assign(shapes.begin(), shapes.end());
  } else {
    overlayShapes_.clear();
  }
}

void DesktopLoop::ClearOverlay() {
  overlay_.clear();
  overlayCursor_.reset();
  overlayShapes_.clear();
}

DesktopLoop::Shown DesktopLoop::WhatToShow(Clock::time_point now) const {
  Shown next;
  if (!overlay_.empty()) {
    next.mode = pc::kTextMode;
    next.cells = overlay_;
    next.cursor = overlayCursor_;
    next.shapes = overlayShapes_;
  } else {
    next = ScreenSchedule::Take(pc_.display, /*withCursor=*/false);
  }
  schedule_.SetBlink(next, now);
  return next;
}

// The pointer is hidden over a picture, where the program follows the mouse itself.
void DesktopLoop::SwitchPresentation() {
  if (schedule_.SwitchTo(pc_.display.graphics() && overlay_.empty(), Clock::now())) {
    window_.SetPointerHidden(schedule_.showingGraphics());
  }
}

bool DesktopLoop::Present() {
  SwitchPresentation();
  const auto now = Clock::now();
  Shown next = WhatToShow(now);
  const ScreenSchedule::Frame frame = schedule_.Consider(next, now);
  if (frame == ScreenSchedule::Frame::kSame) {
    if (repaintNeeded_) window_.Repaint();
    repaintNeeded_ = false;
    return false;
  }
  if (frame == ScreenSchedule::Frame::kHeld) return false;
  const pc::RenderOptions options{.blink = next.blink, .cursor = next.cursor, .overlay = overlay_};
  updater_.Update(pc_.display, options);
  const std::optional<Shown>& shown = schedule_.shown();
  shapesShown_ = !next.shapes.empty() || (shown && !shown->shapes.empty());
  if (shapesShown_) {
    ShowWithShapes(next);
  } else {
    window_.Show(updater_.frame(), updater_.changed());
  }
  ++framesShown_;
  schedule_.Shown(std::move(next), now);
  repaintNeeded_ = false;
  return true;
}

// The block elements the font lacks go over a copy of the frame, in the rows where they are or
// were: the frame updater knows nothing of them.
void DesktopLoop::ShowWithShapes(const Shown& next) {
  withShapes_ = updater_.frame();
  shapesChanged_ = updater_.changed();
  const int glyphWidth = renderer_.font().width();
  const int glyphHeight = renderer_.font().height();
  DrawBlockElements(withShapes_, next.cells, next.shapes, glyphWidth, glyphHeight,
                    next.blink.charactersShown);
  const std::vector<char32_t> none;
  const std::optional<Shown>& shown = schedule_.shown();
  const std::vector<char32_t>& before = shown ? shown->shapes : none;
  for (int row = 0; row < pc::kTextRows; ++row) {
    bool differs = false;
    for (int column = 0; column < pc::kTextColumns; ++column) {
      const auto i = static_cast<size_t>(row * pc::kTextColumns + column);
      const char32_t was = i < before.size() ? before[i] : 0;
      const char32_t is = i < next.shapes.size() ? next.shapes[i] : 0;
      // A blinking shape changes with the phase as well.
      differs |= was != is || (is != 0 && shown && shown->blink != next.blink);
    }
    if (differs) shapesChanged_.MarkLines(row * glyphHeight, (row + 1) * glyphHeight - 1);
  }
  window_.Show(withShapes_, shapesChanged_);
}

void DesktopLoop::Idle(pc::KeyboardBuffer& keyboard) {
  rest_.Idle(keyboard, pc_.display.modeFacts());
}

bool DesktopLoop::DrawAtRest(HostRest::Reason reason) {
  const bool changed = Present();
  if (reason == HostRest::Reason::kPoll && settings_.onIdle) settings_.onIdle(*this);
  return changed;
}

void DesktopLoop::RunChild(ChildTerminal& child, bool interactive) {
  // Known from the start, for an end where nothing unwinds: the command runs already.
  commandRunning_ = &child;
  struct NoLongerRunning {
    ChildTerminal*& running;
    ~NoLongerRunning() { running = nullptr; }
  } noLongerRunning{commandRunning_};
  // On the PC the command would have read them; they cannot be handed over as keys it knows.
  const bool keysQueued = DropQueuedKeys();
  const bool keysFollowed = keysQueued || !pc_.keyboard.Empty();
  pc_.keyboard.Clear();
  // Nor are those that came on the heels of the key that started the session: the rest of a
  // burst typed into the menu must not end up as a command line.
  if (interactive) DropKeyBurst(keysFollowed);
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

bool DesktopLoop::DropQueuedKeys() {
  SDL_PumpEvents();
  const int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT);
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  return queued > 0;
}

void DesktopLoop::DropKeyBurst(bool keysFollowed) {
  KeyBurst burst(Clock::now());
  if (keysFollowed) burst.KeyCame(Clock::now());
  while (const std::optional<microseconds> wait = burst.Wait(Clock::now())) {
    SDL_Event event;
    const auto waitMs = std::chrono::ceil<milliseconds>(*wait);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(waitMs.count())) == 0) continue;
    // A key let go is no key typed: the one that started the session is let go after it.
    if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT) {
      burst.KeyCame(Clock::now());
    } else if (event.type != SDL_KEYUP) {
      Handle(event, pc_.keyboard);  // the close button, an uncovered window
    }
  }
  pc_.keyboard.Clear();
}

void DesktopLoop::PumpChild() {
  const bool changed = child_->Pump();
  childWatch_->Rearm();
  if (!changed) return;
  const ChildCursor cursor = child_->Cursor();
  SetOverlay(child_->cells(),
             cursor.visible ? std::optional<pc::CellPosition>(
                                  {.row = cursor.row + 1, .column = cursor.column + 1})
                            : std::nullopt,
             child_->shapes());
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
  rest_.Pause(duration);
}

// Rests until events come or `until` passes (with none, until events come), drawing what falls
// due meanwhile.
void DesktopLoop::Wait(std::optional<Clock::time_point> until, pc::KeyboardBuffer& keyboard) {
  for (;;) {
    if (WaitForEvents(EarliestDeadline({until, schedule_.NextRedraw(Clock::now())}), keyboard))
      return;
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
        case SDL_WINDOWEVENT_SHOWN:
          TakePointerState();
          repaintNeeded_ = true;
          break;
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
      PointerAt({event.motion.x, event.motion.y}, false);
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

// The desktop's pointer, wherever it is, as the window sees it: SDL's own state where the
// pointer is over the window, else the desktop's pointer less the window's place.
void DesktopLoop::TakePointerState() {
  SDL_Point inWindow{0, 0};
  if (SDL_GetMouseFocus() == window_.sdlWindow()) {
    SDL_GetMouseState(&inWindow.x, &inWindow.y);
  } else {
    SDL_Point windowAt{0, 0};
    SDL_GetGlobalMouseState(&inWindow.x, &inWindow.y);
    SDL_GetWindowPosition(window_.sdlWindow(), &windowAt.x, &windowAt.y);
    inWindow.x -= windowAt.x;
    inWindow.y -= windowAt.y;
  }
  PointerAt(inWindow, true);
}

void DesktopLoop::PointerAt(SDL_Point inWindow, bool moved) {
  SDL_Point windowAt{0, 0};
  SDL_GetWindowPosition(window_.sdlWindow(), &windowAt.x, &windowAt.y);
  const SDL_Point onDesktop{windowAt.x + inWindow.x, windowAt.y + inWindow.y};
  // A new size or full screen moves the window under a pointer that stays: not a motion.
  moved = moved || !pointerOnDesktop_ || pointerOnDesktop_->x != onDesktop.x ||
          pointerOnDesktop_->y != onDesktop.y;
  pointerInWindow_ = inWindow;
  pointerOnDesktop_ = onDesktop;
  if (moved) PlacePointer();
}

// The driver has the point of the picture under the pointer, in any mode: it answers in the
// pixels of the mode that shows when the program asks, even right after a mode switch.
void DesktopLoop::PlacePointer() {
  const SDL_Rect picture = window_.PictureInWindow();
  if (!pointerInWindow_ || picture.w <= 0 || picture.h <= 0) return;
  const auto share = [](int at, int start, int size) {
    return std::clamp((at - start + 0.5) / size, 0.0, 1.0);
  };
  pc_.mouse.PlaceOnPicture(share(pointerInWindow_->x, picture.x, picture.w),
                           share(pointerInWindow_->y, picture.y, picture.h));
}

}  // namespace host
