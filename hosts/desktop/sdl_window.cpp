#include "hosts/desktop/sdl_window.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/palette.h"

namespace host {

namespace {

// The monitor's shape.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

// The window opens at the largest of these that fits the desktop: the text mode's 720 columns
// shown once, one and a half times or twice.
constexpr std::array<SDL_Point, 3> kOpeningSizes = {{{1440, 1080}, {1080, 810}, {720, 540}}};

// A frame's changed lines go to the display as at most this many rectangles.
constexpr size_t kMostBands = 8;

SDL_Point OpeningSize() {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    for (SDL_Point size : kOpeningSizes) {
      if (size.x <= usable.w && size.y <= usable.h) return size;
    }
  }
  return kOpeningSizes.back();
}

WindowError SdlFailure(const char* what) {
  return WindowError(std::string(what) + ": " + SDL_GetError());
}

// SDL falls back on a driver that shows nothing when no display answers; such a window is
// nobody's to see or close, so one is taken only when asked for by name (tests, headless use).
bool ShowsNothingUnasked(const char* driver) {
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return asked == nullptr || name != asked;
}

}  // namespace

SDL_Rect PlacePicture(int areaWidth, int areaHeight) {
  int width = areaWidth;
  int height = areaWidth * kAspectHeight / kAspectWidth;
  if (height > areaHeight) {
    height = areaHeight;
    width = areaHeight * kAspectWidth / kAspectHeight;
  }
  return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

SdlWindow::SdlWindow(const std::string& title) {
  // A desktop program should not switch off the screen saver of the desktop it runs on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's pixels are drawn here, a few lines at a time, and go to the display as they are
  // (shared memory on X11): a renderer behind them would redraw the whole window every frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlFailure("cannot open a window");
  if (ShowsNothingUnasked(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError(
        "cannot open a window: no display answers (DISPLAY or WAYLAND_DISPLAY names none that "
        "runs); start qpl1 from the desktop, or with --terminal in a terminal");
  }
  const SDL_Point size = OpeningSize();
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                             size.y, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    const WindowError error = SdlFailure("cannot open a window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw error;
  }
  SDL_StartTextInput();
}

SdlWindow::~SdlWindow() {
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Show(const pc::IndexedFrame& frame, const pc::PictureDamage& changed) {
  const size_t lines = static_cast<size_t>(std::max(0, frame.height));
  if (frame.width != shown_.width || frame.height != shown_.height) {
    shown_ = frame;
    changedLines_.assign(lines, 1);
    Draw(true);
    return;
  }
  // Only the lines the frame's update drew are taken: a bar move or a saver pass touches few.
  changedLines_.assign(lines, 0);
  bool anyChanged = false;
  for (int y = changed.firstLine(); !changed.Empty() && y <= changed.lastLine(); ++y) {
    const std::optional<pc::PictureDamage::Span> span = changed.Line(y);
    if (!span) continue;
    const auto from = static_cast<ptrdiff_t>(y) * frame.width;
    std::copy(frame.pixels.begin() + from + span->firstX,
              frame.pixels.begin() + from + span->lastX + 1,
              shown_.pixels.begin() + from + span->firstX);
    changedLines_[static_cast<size_t>(y)] = 1;
    anyChanged = true;
  }
  if (anyChanged) Draw(false);
}

void SdlWindow::Repaint() {
  changedLines_.assign(static_cast<size_t>(std::max(0, shown_.height)), 1);
  Draw(true);
}

void SdlWindow::Draw(bool full) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) throw SdlFailure("cannot draw in the window");
  // Drawn in 32 bits a pixel; a window of another depth gets a converted copy.
  SDL_Surface* canvas = surface;
  if (surface->format->BytesPerPixel != 4) {
    canvas =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas == nullptr) throw SdlFailure("cannot draw in the window");
    full = true;
  }
  const SDL_Rect place = PlacePicture(canvas->w, canvas->h);
  if (full) {
    SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 0, 0, 0));
    std::fill(changedLines_.begin(), changedLines_.end(), 1);
  }
  const bool drawable = shown_.width > 0 && shown_.height > 0 && place.w > 0 && place.h > 0;

  std::array<uint32_t, 16> colors{};
  for (size_t i = 0; i < colors.size(); ++i) {
    colors[i] = SDL_MapRGB(canvas->format, pc::kPalette[i].red, pc::kPalette[i].green,
                           pc::kPalette[i].blue);
  }
  std::vector<size_t> sourceX(static_cast<size_t>(std::max(0, place.w)));
  for (int x = 0; x < place.w; ++x) {
    sourceX[static_cast<size_t>(x)] = static_cast<size_t>(x * shown_.width / place.w);
  }

  // The bands of window lines drawn, each sent to the display as one rectangle.
  std::vector<SDL_Rect> bands;
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  for (int y = 0; drawable && y < place.h;) {
    const int line = y * shown_.height / place.h;
    // The window lines that show this frame line: one or more, as the scale falls.
    int repeat = 1;
    while (y + repeat < place.h && (y + repeat) * shown_.height / place.h == line) ++repeat;
    if (changedLines_[static_cast<size_t>(line)] != 0) {
      const uint8_t* in = shown_.pixels.data() + static_cast<size_t>(line * shown_.width);
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(canvas->pixels) +
                                              (place.y + y) * canvas->pitch) +
                  place.x;
      for (int x = 0; x < place.w; ++x) out[x] = colors[in[sourceX[static_cast<size_t>(x)]] & 0x0F];
      // The lines below that show the same frame line are copies of this one.
      for (int r = 1; r < repeat; ++r) {
        std::memcpy(reinterpret_cast<uint8_t*>(out) + r * canvas->pitch, out,
                    static_cast<size_t>(place.w) * 4);
      }
      if (!bands.empty() && bands.back().y + bands.back().h == place.y + y) {
        bands.back().h += repeat;
      } else {
        bands.push_back({place.x, place.y + y, place.w, repeat});
      }
    }
    y += repeat;
  }
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);

  if (canvas != surface) {
    SDL_BlitSurface(canvas, nullptr, surface, nullptr);
    SDL_FreeSurface(canvas);
  }
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else if (bands.size() > kMostBands) {
    // Many scattered lines go as the one band that holds them all.
    const SDL_Rect all{place.x, bands.front().y, place.w,
                       bands.back().y + bands.back().h - bands.front().y};
    SDL_UpdateWindowSurfaceRects(window_, &all, 1);
  } else if (!bands.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, bands.data(), static_cast<int>(bands.size()));
  }
}

void SdlWindow::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::SetPointerHidden(bool hidden) {
  SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

SDL_Rect SdlWindow::PictureInWindow() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  return PlacePicture(width, height);
}

}  // namespace host
