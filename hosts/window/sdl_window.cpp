#include "hosts/window/sdl_window.h"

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

void SdlWindow::Show(const pc::IndexedFrame& frame) {
  const bool sameSize = frame.width == shown_.width && frame.height == shown_.height;
  int first = 0;
  int last = frame.height - 1;
  if (sameSize) {
    const auto lineChanged = [&](int y) {
      const size_t start = static_cast<size_t>(y * frame.width);
      return !std::equal(frame.pixels.begin() + start, frame.pixels.begin() + start + frame.width,
                         shown_.pixels.begin() + start);
    };
    while (first <= last && !lineChanged(first)) ++first;
    while (last >= first && !lineChanged(last)) --last;
  }
  shown_ = frame;
  if (first <= last) Draw(first, last, !sameSize);
}

void SdlWindow::Repaint() {
  Draw(0, shown_.height - 1, true);
}

void SdlWindow::Draw(int firstLine, int lastLine, bool full) {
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
  if (full) SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 0, 0, 0));
  if (shown_.width <= 0 || shown_.height <= 0 || place.w <= 0 || place.h <= 0) {
    firstLine = 0;
    lastLine = -1;
  }

  std::array<uint32_t, 16> colors{};
  for (size_t i = 0; i < colors.size(); ++i) {
    colors[i] = SDL_MapRGB(canvas->format, pc::kPalette[i].red, pc::kPalette[i].green,
                           pc::kPalette[i].blue);
  }
  std::vector<int> sourceX(static_cast<size_t>(std::max(0, place.w)));
  for (int x = 0; x < place.w; ++x) sourceX[static_cast<size_t>(x)] = x * shown_.width / place.w;

  // The window lines that show the frame's lines firstLine..lastLine.
  const int top = (firstLine * place.h + shown_.height - 1) / std::max(1, shown_.height);
  int bottom = top - 1;
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  int drawnFrom = -1;
  for (int y = top; y < place.h; ++y) {
    const int line = y * shown_.height / place.h;
    if (line > lastLine) break;
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(canvas->pixels) +
                                            (place.y + y) * canvas->pitch) +
                place.x;
    if (line == drawnFrom) {
      // A frame line taller than one window line: the line above already holds it.
      std::memcpy(out, reinterpret_cast<uint8_t*>(out) - canvas->pitch,
                  static_cast<size_t>(place.w) * 4);
    } else {
      const uint8_t* in = shown_.pixels.data() + static_cast<size_t>(line * shown_.width);
      for (int x = 0; x < place.w; ++x) out[x] = colors[in[sourceX[static_cast<size_t>(x)]] & 0x0F];
      drawnFrom = line;
    }
    bottom = y;
  }
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);

  if (canvas != surface) {
    SDL_BlitSurface(canvas, nullptr, surface, nullptr);
    SDL_FreeSurface(canvas);
  }
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else if (bottom >= top) {
    const SDL_Rect band{place.x, place.y + top, place.w, bottom - top + 1};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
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
