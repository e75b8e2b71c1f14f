#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "pc/display_renderer.h"

namespace host {

// SDL could not give the program a window (no display, no video driver).
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the picture goes in an area of the window: as large as fits at the monitor's 4:3 and
// centred, the rest left black.
SDL_Rect PlacePicture(int areaWidth, int areaHeight);

// The desktop window the PC's monitor is shown in: SDL's video set up and shut down, the window,
// its renderer, and one texture with the last frame. A frame is converted with the PC's palette
// and scaled without smoothing, so every pixel of the PC stays a sharp block.
class SdlWindow {
 public:
  explicit SdlWindow(const std::string& title);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Takes a new frame and shows it.
  void Show(const pc::IndexedFrame& frame);
  // Shows the last frame again, such as after a resize or when the window was uncovered.
  void Repaint();

  void ToggleFullScreen();
  void SetPointerHidden(bool hidden);

  // The picture's place in the window's own coordinates, the ones mouse events use.
  SDL_Rect PictureInWindow() const;

 private:
  void EnsureTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool fullScreen_ = false;
};

}  // namespace host
