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

std::array<uint32_t, 16> PaletteAsArgb() {
  std::array<uint32_t, 16> colors{};
  for (size_t i = 0; i < colors.size(); ++i) {
    const pc::Rgb rgb = pc::kPalette[i];
    colors[i] = 0xFF000000u | uint32_t{rgb.red} << 16 | uint32_t{rgb.green} << 8 | rgb.blue;
  }
  return colors;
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
  // Nearest-neighbour scaling: no pixel of the PC is blurred into its neighbours.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A desktop program should not switch off the screen saver of the desktop it runs on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlFailure("cannot open a window");
  const SDL_Point size = OpeningSize();
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                             size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    const WindowError error = SdlFailure("cannot open a window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw error;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    const WindowError error = SdlFailure("cannot draw in the window");
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw error;
  }
  SDL_StartTextInput();
}

SdlWindow::~SdlWindow() {
  SDL_StopTextInput();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::EnsureTexture(int width, int height) {
  if (texture_ != nullptr && width == textureWidth_ && height == textureHeight_) return;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) throw SdlFailure("cannot draw in the window");
  textureWidth_ = width;
  textureHeight_ = height;
}

void SdlWindow::Show(const pc::IndexedFrame& frame) {
  static const std::array<uint32_t, 16> kArgb = PaletteAsArgb();
  EnsureTexture(frame.width, frame.height);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
    throw SdlFailure("cannot draw in the window");
  }
  const uint8_t* source = frame.pixels.data();
  for (int y = 0; y < frame.height; ++y, source += frame.width) {
    auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < frame.width; ++x) line[x] = kArgb[source[x] & 0x0F];
  }
  SDL_UnlockTexture(texture_);
  Repaint();
}

void SdlWindow::Repaint() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect place = PlacePicture(width, height);
    SDL_RenderCopy(renderer_, texture_, nullptr, &place);
  }
  SDL_RenderPresent(renderer_);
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
