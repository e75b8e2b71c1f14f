#include "hosts/desktop/sdl_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "pc/palette.h"

namespace host {

namespace {

// The monitor's shape.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

// The window opens at the largest of these that fits the desktop: the text mode's 720 columns
// shown once, one and a half times or twice. The smallest is also the least it is let become:
// one window pixel for each of the PC's dots across.
constexpr std::array<SDL_Point, 3> kOpeningSizes = {{{1440, 1080}, {1080, 810}, {720, 540}}};

// A frame's changed lines go to the display as at most this many rectangles.
constexpr size_t kMostBands = 8;

// Changed pixels of a line closer than this are scaled as one run, the unchanged ones between
// them too.
constexpr int kRunGap = 24;

// The desktop's room for windows; none known, the smallest opening size.
SDL_Point UsableSize() {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return kOpeningSizes.back();
  }
  return {usable.w, usable.h};
}

SDL_Point OpeningSize(SDL_Point usable) {
  for (SDL_Point size : kOpeningSizes) {
    if (size.x <= usable.x && size.y <= usable.y) return size;
  }
  // A display smaller than the least size gets a window that fits it, the picture reduced.
  return {std::min(usable.x, kOpeningSizes.back().x), std::min(usable.y, kOpeningSizes.back().y)};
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
  const SDL_Point usable = UsableSize();
  const SDL_Point size = OpeningSize(usable);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                             size.y, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    const WindowError error = SdlFailure("cannot open a window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw error;
  }
  // Below one window pixel per dot across, the picture would have to lose detail; only a display
  // too small for that gets it.
  SDL_SetWindowMinimumSize(window_, std::min(usable.x, kOpeningSizes.back().x),
                           std::min(usable.y, kOpeningSizes.back().y));
  SDL_StartTextInput();
}

SdlWindow::~SdlWindow() {
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Show(const pc::IndexedFrame& frame, const pc::PictureDamage& changed) {
  if (frame.width != shown_.width || frame.height != shown_.height) {
    shown_ = frame;
    Draw(true);
    return;
  }
  // Only the lines the frame's update drew are looked at (a bar move or a saver pass touches
  // few), and of those only the pixels that differ from what shows are taken.
  runs_.clear();
  runStart_.assign(1, 0);
  for (int y = 0; y < frame.height; ++y) {
    const std::optional<pc::PictureDamage::Span> span =
        changed.Empty() || y < changed.firstLine() || y > changed.lastLine() ? std::nullopt
                                                                             : changed.Line(y);
    if (span) TakeChangedRuns(frame, y, *span);
    runStart_.push_back(runs_.size());
  }
  if (!runs_.empty()) Draw(false);
}

void SdlWindow::TakeChangedRuns(const pc::IndexedFrame& frame, int y,
                                pc::PictureDamage::Span span) {
  const auto from = static_cast<ptrdiff_t>(y) * frame.width;
  const uint8_t* in = frame.pixels.data() + from;
  uint8_t* was = shown_.pixels.data() + from;
  const int last = std::min(frame.width - 1, span.lastX);
  const size_t firstRun = runs_.size();
  for (int x = std::max(0, span.firstX); x <= last; ++x) {
    if (in[x] == was[x]) continue;
    was[x] = in[x];
    // A gap shorter than kRunGap joins the run before: scaling it costs less than a run's start.
    if (runs_.size() > firstRun && x - runs_.back().last <= kRunGap) {
      runs_.back().last = x;
    } else {
      runs_.push_back({x, x});
    }
  }
}

void SdlWindow::Repaint() {
  Draw(true);
}

namespace {

// Whether the window's pixels are 0x00RRGGBB already, with at most an alpha byte above.
bool IsRgbWord(const SDL_PixelFormat& format) {
  return format.Rshift == 16 && format.Gshift == 8 && format.Bshift == 0 && format.Rloss == 0 &&
         format.Gloss == 0 && format.Bloss == 0;
}

// A colour in the window's own pixel format, one of 32 bits.
uint32_t ToWindowPixel(uint32_t rgb, const SDL_PixelFormat& format) {
  const uint32_t red = rgb >> 16 & 0xFF;
  const uint32_t green = rgb >> 8 & 0xFF;
  const uint32_t blue = rgb & 0xFF;
  return (red >> format.Rloss) << format.Rshift | (green >> format.Gloss) << format.Gshift |
         (blue >> format.Bloss) << format.Bshift | format.Amask;
}

AxisTaps::Range Union(AxisTaps::Range a, AxisTaps::Range b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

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
  const bool drawable = shown_.width > 0 && shown_.height > 0 && place.w > 0 && place.h > 0;
  if (drawable && (across_.from() != shown_.width || across_.to() != place.w ||
                   down_.from() != shown_.height || down_.to() != place.h)) {
    across_ = AxisTaps(shown_.width, place.w);
    down_ = AxisTaps(shown_.height, place.h);
    full = true;
  }
  const auto frameLines = static_cast<size_t>(std::max(0, shown_.height));
  if (full || runStart_.size() != frameLines + 1) {
    full = true;
    SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 0, 0, 0));
    runs_.assign(frameLines, {0, shown_.width - 1});
    runStart_.resize(frameLines + 1);
    for (size_t line = 0; line <= frameLines; ++line) runStart_[line] = line;
  }

  std::array<uint32_t, 16> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = Rgb(pc::kPalette[i].red, pc::kPalette[i].green, pc::kPalette[i].blue);
  }
  // Each changed run of a frame line scaled across once, however many window lines it takes part
  // in, over the window columns it falls on.
  const auto rowWidth = static_cast<size_t>(std::max(0, place.w));
  targetRuns_.resize(runs_.size());
  if (drawable) {
    acrossScaled_.resize(frameLines * rowWidth);
    for (size_t line = 0; line < frameLines; ++line) {
      const uint8_t* in = shown_.pixels.data() + line * static_cast<size_t>(shown_.width);
      for (size_t run = runStart_[line]; run < runStart_[line + 1]; ++run) {
        targetRuns_[run] = across_.TargetsOf(runs_[run]);
        ScaleAcross(
            across_, targetRuns_[run], [&](int source) { return palette[in[source] & 0x0F]; },
            acrossScaled_.data() + line * rowWidth);
      }
    }
  }

  const bool rgbWord = IsRgbWord(*canvas->format);
  const uint32_t alpha = canvas->format->Amask;
  // The window pixels `columns` of window line y, from the frame lines `lines` under it.
  const auto drawColumns = [&](uint32_t* out, std::span<const AxisTaps::Tap> lines,
                               AxisTaps::Range columns) {
    const uint32_t* first = acrossScaled_.data() + static_cast<size_t>(lines[0].source) * rowWidth;
    if (lines.size() == 1 && rgbWord) {
      // A line inside one of the frame's: the scaled line as it is.
      for (int x = columns.first; x <= columns.last; ++x) out[x] = first[x] | alpha;
    } else if (lines.size() == 2 && rgbWord) {
      const uint32_t* second = first + rowWidth;
      for (int x = columns.first; x <= columns.last; ++x) {
        out[x] = Mix(first[x], second[x], lines[0].weight) | alpha;
      }
    } else {
      for (int x = columns.first; x <= columns.last; ++x) {
        out[x] = ToWindowPixel(Blend(lines,
                                     [&](int line) {
                                       return acrossScaled_[static_cast<size_t>(line) * rowWidth +
                                                            static_cast<size_t>(x)];
                                     }),
                               *canvas->format);
      }
    }
  };
  // The bands of window lines drawn, each sent to the display as one rectangle round them.
  std::vector<SDL_Rect> bands;
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  for (int y = 0; drawable && y < place.h; ++y) {
    const std::span<const AxisTaps::Tap> lines = down_.Of(y);
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(canvas->pixels) +
                                            (place.y + y) * canvas->pitch) +
                place.x;
    // The runs of every frame line under this window line; where two overlap, drawn twice.
    AxisTaps::Range drawnColumns{0, -1};
    for (const AxisTaps::Tap& tap : lines) {
      const auto line = static_cast<size_t>(tap.source);
      for (size_t run = runStart_[line]; run < runStart_[line + 1]; ++run) {
        drawColumns(out, lines, targetRuns_[run]);
        drawnColumns = Union(drawnColumns, targetRuns_[run]);
      }
    }
    if (drawnColumns.Empty()) continue;
    const SDL_Rect drawn{place.x + drawnColumns.first, place.y + y,
                         drawnColumns.last - drawnColumns.first + 1, 1};
    if (!bands.empty() && bands.back().y + bands.back().h == drawn.y) {
      SDL_Rect& band = bands.back();
      const int right = std::max(band.x + band.w, drawn.x + drawn.w);
      band.x = std::min(band.x, drawn.x);
      band.w = right - band.x;
      ++band.h;
    } else {
      bands.push_back(drawn);
    }
  }
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  runs_.clear();
  runStart_.assign(frameLines + 1, 0);

  if (canvas != surface) {
    SDL_BlitSurface(canvas, nullptr, surface, nullptr);
    SDL_FreeSurface(canvas);
  }
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else if (bands.size() > kMostBands) {
    // Many scattered lines go as the one rectangle that holds them all.
    SDL_Rect all = bands.front();
    for (const SDL_Rect& band : bands) SDL_UnionRect(&all, &band, &all);
    SDL_UpdateWindowSurfaceRects(window_, &all, 1);
  } else if (!bands.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, bands.data(), static_cast<int>(bands.size()));
  }
}

void SdlWindow::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    SDL_GetWindowSize(window_, &windowedSize_.x, &windowedSize_.y);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowFullscreen(window_, 0);
  // Without a window manager nothing gives the window its size back, and SDL goes on taking it
  // for the full screen's: the picture would be laid out for that and cut off. The window is
  // told its own size again (a window manager has restored the same already).
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (windowedSize_.x > 0 && (width != windowedSize_.x || height != windowedSize_.y)) {
    SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
  }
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
