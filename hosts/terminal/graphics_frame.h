#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "hosts/terminal/graphics_terminal.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "pc/display_adapter.h"

namespace host {

// The picture's shape on the PC's 4:3 screen, whatever its pixel count.
inline constexpr double kPictureAspect = 4.0 / 3.0;
// The most cells a terminal is driven as. One that says it is bigger (no display is) gets the
// picture and the screen in that much of it, so what a frame costs stays within what a display
// can show.
inline constexpr int kMostTerminalColumns = 4096;
inline constexpr int kMostTerminalRows = 2048;

struct GraphicsOutputSettings {
  GraphicsProtocol protocol = GraphicsProtocol::kSymbols;
  // The colours of the symbols; the image protocols carry the palette itself.
  ColorDepth colorDepth = ColorDepth::kTrueColor;
  // Without UTF-8 the symbols are coloured ASCII characters.
  bool utf8 = true;
  // The terminal erases in the colour set, so the black around the picture is one erase.
  bool erasesInBackground = false;
  // The terminal draws sextants itself: cells of 2 x 3 parts instead of 2 x 2.
  bool sextants = false;
  // One terminal cell in pixels, 0 when the terminal does not say. Sixels need it: without it
  // they would not know how big to be.
  int cellWidthPixels = 0;
  int cellHeightPixels = 0;
  // The largest sixel image the terminal draws, in pixels; 0 where it draws any.
  int sixelMostWidth = 0;
  int sixelMostHeight = 0;

  friend bool operator==(const GraphicsOutputSettings&, const GraphicsOutputSettings&) = default;
};

// Where the picture stands on the terminal, in cells counted from 0.
struct FramePlacement {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(FramePlacement, FramePlacement) = default;
};

// The biggest rectangle of the picture's 4:3 shape that fits the terminal (at most 4096 x 2048
// cells of it), centred. Sixel and iTerm2 images leave the last row free: the cursor goes below
// them, and from the last row that would scroll the picture away. Sixels take fewer cells where
// the terminal draws no image that big; where not one cell would do, the picture is in characters.
FramePlacement PlaceFrame(int terminalColumns, int terminalRows,
                          const GraphicsOutputSettings& settings);

// Turns the display adapter's pixel picture into terminal output over the whole terminal. It
// keeps what the terminal shows between frames, and a frame converts and sends only what lies
// under the pixels that changed (the adapter's damage record, which a frame takes and clears):
// symbols for the cells under them, sixels for each changed region, kitty edits of its one image
// and moves within it where the picture scrolled.
class GraphicsFrame {
 public:
  GraphicsFrame();
  ~GraphicsFrame();
  GraphicsFrame(const GraphicsFrame&) = delete;
  GraphicsFrame& operator=(const GraphicsFrame&) = delete;

  // Whether pixels, the terminal's size or the settings changed since the last frame.
  bool NeedsRender(const pc::DisplayAdapter& display, int terminalColumns, int terminalRows,
                   const GraphicsOutputSettings& settings) const;
  // The output that brings the terminal up to the current picture ("" when nothing changed or
  // the display is in its text mode), colours reset at its end; the damage record is cleared.
  // What it has no time for once `deadline` passes is left for the next frame, which needs to be
  // made then even if nothing more changes.
  std::string Render(pc::DisplayAdapter& display, int terminalColumns, int terminalRows,
                     const GraphicsOutputSettings& settings,
                     std::chrono::steady_clock::time_point deadline =
                         std::chrono::steady_clock::time_point::max());
  // The terminal's picture is unknown (it was cleared or drawn over): the next frame is whole.
  void Invalidate();
  // What takes the picture off the terminal when the text mode returns: kitty keeps its images
  // above the text otherwise.
  std::string Leave(const GraphicsOutputSettings& settings);

 private:
  friend std::string RenderGraphicsFrame(const pc::DisplayAdapter&, int, int,
                                         const GraphicsOutputSettings&);
  struct State;
  std::unique_ptr<State> state_;
};

// One whole frame of the current picture, with nothing known of the terminal's picture.
std::string RenderGraphicsFrame(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings);

}  // namespace host
