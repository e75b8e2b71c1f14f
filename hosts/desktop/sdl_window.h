#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/run_program.h"
#include "hosts/desktop/sharp_scale.h"
#include "pc/display_renderer.h"
#include "pc/picture_damage.h"

namespace host {

// SDL could not give the program a window (no display, no video driver).
struct WindowError : std::runtime_error, HostEnd {
  using std::runtime_error::runtime_error;
};

// Where the picture goes in an area of the window: as large as fits at the monitor's 4:3 and
// centred, the rest left black.
SDL_Rect PlacePicture(int areaWidth, int areaHeight);

// The desktop window the PC's monitor is shown in: SDL's video set up and shut down, the window
// and the last frame. A frame is scaled sharply (see AxisTaps: every pixel of the PC an even
// block, blended only at its edges; averaged where the window is the smaller) straight into the
// window's own pixels with the PC's palette; only the lines that changed since the last frame are
// taken, drawn and sent to the display, and of those only the pixels that differ from what shows
// (a scroll marks every line, but on the bubbles' black moves only their outlines), so a saver
// pass or a bar move costs what it changed.
class SdlWindow {
 public:
  explicit SdlWindow(const std::string& title);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Takes the lines of a new frame marked in `changed` and shows them; a frame of another size
  // is taken and shown whole.
  void Show(const pc::IndexedFrame& frame, const pc::PictureDamage& changed);
  // Shows the whole of the last frame again, such as after a resize or when uncovered.
  void Repaint();

  void ToggleFullScreen();
  void SetPointerHidden(bool hidden);

  SDL_Window* sdlWindow() const { return window_; }
  // The frame the window shows, unscaled.
  const pc::IndexedFrame& shownFrame() const { return shown_; }

  // The picture's place in the window's own coordinates, the ones mouse events use.
  SDL_Rect PictureInWindow() const;

 private:
  // Draws the runs of the frame's lines marked in runs_ into the window and sends them to the
  // display; a full draw blackens the bars too and sends the whole window.
  void Draw(bool full);
  // The changed runs of line y of `frame` against shown_, noted in runs_ and taken into shown_.
  void TakeChangedRuns(const pc::IndexedFrame& frame, int y, pc::PictureDamage::Span span);

  SDL_Window* window_ = nullptr;
  pc::IndexedFrame shown_;
  // The runs of pixels of shown_ that changed since the last Draw, line by line (those of line y
  // are runs_[runStart_[y]] up to runs_[runStart_[y + 1]]): the next Draw draws only the
  // window's pixels they fall on.
  std::vector<AxisTaps::Range> runs_;
  std::vector<size_t> runStart_;
  // The same runs in window columns, for the Draw under way.
  std::vector<AxisTaps::Range> targetRuns_;
  // How the frame falls on the window's picture, across and down, for the sizes last drawn.
  AxisTaps across_;
  AxisTaps down_;
  // Each line of shown_ scaled across, in 0x00RRGGBB: a window line blends one or a few of them.
  std::vector<uint32_t> acrossScaled_;
  bool fullScreen_ = false;
  // The window's size before full screen, which it gets back on leaving it.
  SDL_Point windowedSize_{0, 0};
};

}  // namespace host
