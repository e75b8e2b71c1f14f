#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_capabilities.h"
#include "pc/display_adapter.h"

namespace host {

// How a graphics picture reaches the terminal: in pixels through one of the image protocols, or
// as Unicode block and sextant symbols in coloured cells, which every terminal shows.
enum class GraphicsProtocol { Symbols, Kitty, Iterm2, Sixels };

struct GraphicsOutputSettings {
  GraphicsProtocol protocol = GraphicsProtocol::Symbols;
  // The colours of the symbols; the image protocols always carry full colour.
  ColorDepth colorDepth = ColorDepth::TrueColor;
  // Without UTF-8 the symbols are coloured blanks alone.
  bool utf8 = true;
  // One terminal cell in pixels (the window's pixel size over its cells), 0 when the terminal
  // does not say. Sixels need it: without it they would not know how big to be.
  int cellWidthPixels = 0;
  int cellHeightPixels = 0;

  friend bool operator==(const GraphicsOutputSettings&, const GraphicsOutputSettings&) = default;
};

// The image protocol that libchafa's terminal database finds in `environment` ("NAME=value"
// entries), kitty before iTerm2 before sixels, or symbols; always symbols under tmux, which
// libchafa cannot pass the images through.
GraphicsProtocol DetectGraphicsProtocol(const std::vector<std::string>& environment);
// The same for this process's environment.
GraphicsProtocol DetectGraphicsProtocol();

// Where the picture stands on the terminal, in cells counted from 0.
struct FramePlacement {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(FramePlacement, FramePlacement) = default;
};

// The biggest rectangle of the picture's 4:3 shape that fits the terminal, centred. Sixel and
// iTerm2 images leave the last row free: the cursor goes below them, and from the last row that
// would scroll the picture away.
FramePlacement PlaceFrame(int terminalColumns, int terminalRows,
                          const GraphicsOutputSettings& settings);

// Turns the display adapter's pixel picture into terminal output through libchafa, over the
// whole terminal. It keeps the chafa canvas and what the terminal shows between frames, so the
// symbols send only the cells that changed and a frame is made only when something changed.
class GraphicsFrame {
 public:
  GraphicsFrame();
  ~GraphicsFrame();
  GraphicsFrame(const GraphicsFrame&) = delete;
  GraphicsFrame& operator=(const GraphicsFrame&) = delete;

  // Whether the picture, the terminal's size or the settings changed since the last frame.
  bool NeedsRender(const pc::DisplayAdapter& display, int terminalColumns, int terminalRows,
                   const GraphicsOutputSettings& settings) const;
  // The output that brings the terminal up to the current picture ("" when nothing changed or
  // the display is in its text mode). Colours are reset at its end.
  std::string Render(const pc::DisplayAdapter& display, int terminalColumns, int terminalRows,
                     const GraphicsOutputSettings& settings);
  // The terminal's picture is unknown (it was cleared or drawn over): the next frame is whole.
  void Invalidate();
  // What takes the picture off the terminal when the text mode returns: kitty keeps its image
  // above the text otherwise.
  std::string Leave(const GraphicsOutputSettings& settings) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One whole frame of the current picture, with nothing known of the terminal's picture.
std::string RenderGraphicsFrame(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings);

}  // namespace host
