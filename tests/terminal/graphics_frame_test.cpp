#include "hosts/terminal/graphics_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/terminal/image_readers.h"

namespace {

using host::ColorDepth;
using host::FramePlacement;
using host::GraphicsFrame;
using host::GraphicsOutputSettings;
using host::GraphicsProtocol;

constexpr char32_t kFullBlock = U'\u2588';

// The PC's 16 colours as the terminal is to show them, written out here apart from the code's
// palette, so that a wrong entry there shows as a wrong colour on the model terminal.
struct PcColorOnTerminal {
  int red, green, blue;
  int ansi;  // 0-7, and 8-15 for their bright forms
};
constexpr std::array<PcColorOnTerminal, 16> kPcColors = {{
    {0x00, 0x00, 0x00, 0},   // 0 black
    {0x00, 0x00, 0xAA, 4},   // 1 blue
    {0x00, 0xAA, 0x00, 2},   // 2 green
    {0x00, 0xAA, 0xAA, 6},   // 3 cyan
    {0xAA, 0x00, 0x00, 1},   // 4 red
    {0xAA, 0x00, 0xAA, 5},   // 5 magenta
    {0xAA, 0x55, 0x00, 3},   // 6 brown
    {0xAA, 0xAA, 0xAA, 7},   // 7 light grey
    {0x55, 0x55, 0x55, 8},   // 8 dark grey
    {0x55, 0x55, 0xFF, 12},  // 9 light blue
    {0x55, 0xFF, 0x55, 10},  // 10 light green
    {0x55, 0xFF, 0xFF, 14},  // 11 light cyan
    {0xFF, 0x55, 0x55, 9},   // 12 light red
    {0xFF, 0x55, 0xFF, 13},  // 13 light magenta
    {0xFF, 0xFF, 0x55, 11},  // 14 yellow
    {0xFF, 0xFF, 0xFF, 15},  // 15 white
}};

// Just enough of a terminal to read frames back: cursor moves, colours and characters; image
// sequences are skipped and their places noted.
class TerminalModel {
 public:
  struct Cell {
    char32_t symbol = 0;  // 0: never written
    int foreground = -1;  // PC colour numbers, -1 unknown
    int background = -1;
  };

  TerminalModel(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * rows) {}

  void Apply(std::string_view out) {
    size_t i = 0;
    while (i < out.size()) {
      if (out[i] == '\x1b') {
        i = Escape(out, i);
      } else {
        i = Character(out, i);
      }
    }
  }

  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }

  // The PC colour the whole cell shows: its background for a blank, its foreground for a block.
  std::optional<int> SolidColor(int row, int column) const {
    const Cell& cell = At(row, column);
    if (cell.symbol == U' ') return cell.background;
    if (cell.symbol == kFullBlock) return cell.foreground;
    return std::nullopt;
  }

  std::vector<std::pair<int, int>> imagesAt;  // row and column where each image began
  bool wroteOutside = false;

  // A blank shows its background alone, whatever foreground was set when it was written.
  friend bool operator==(const Cell& a, const Cell& b) {
    return a.symbol == b.symbol && a.background == b.background &&
           (a.symbol == U' ' || a.foreground == b.foreground);
  }
  bool SameScreen(const TerminalModel& other) const { return cells_ == other.cells_; }

 private:
  size_t Index(int row, int column) const { return static_cast<size_t>(row) * columns_ + column; }

  static int PcFromAnsi(int ansi) {
    for (int pc = 0; pc < 16; ++pc) {
      if (kPcColors[pc].ansi == ansi) return pc;
    }
    return -1;
  }

  static int PcFromRgb(int red, int green, int blue) {
    for (int pc = 0; pc < 16; ++pc) {
      const PcColorOnTerminal& color = kPcColors[pc];
      if (color.red == red && color.green == green && color.blue == blue) return pc;
    }
    return -2;  // not a PC colour at all
  }

  size_t Escape(std::string_view out, size_t i) {
    const char kind = out[i + 1];
    if (kind == '[') return Csi(out, i + 2);
    if (kind == 'D') {
      atLastColumn_ = false;
      Index();
      return i + 2;
    }
    // APC (kitty), DCS (sixels) and OSC (iTerm2) run to ST or BEL; kitty sends one image as
    // several chunks in a row.
    if (imagesAt.empty() || imagesAt.back() != std::pair{row_, column_}) {
      imagesAt.emplace_back(row_, column_);
    }
    size_t end = i + 2;
    while (end < out.size() && out[end] != '\a' &&
           !(out[end] == '\x1b' && end + 1 < out.size() && out[end + 1] == '\\')) {
      ++end;
    }
    return out[end] == '\a' ? end + 1 : end + 2;
  }

  size_t Csi(std::string_view out, size_t i) {
    std::vector<int> parameters{0};
    while (out[i] == ';' || (out[i] >= '0' && out[i] <= '9')) {
      if (out[i] == ';') {
        parameters.push_back(0);
      } else {
        parameters.back() = parameters.back() * 10 + (out[i] - '0');
      }
      ++i;
    }
    if (out[i] == 'H') {
      row_ = parameters[0] - 1;
      column_ = (parameters.size() > 1 ? parameters[1] : 1) - 1;
    } else if (out[i] == 'C') {
      column_ += std::max(1, parameters[0]);
    } else if (out[i] == 'D') {
      column_ = std::max(0, column_ - std::max(1, parameters[0]));
    } else if (out[i] == 'A') {
      row_ = std::max(0, row_ - std::max(1, parameters[0]));
    } else if (out[i] == 'B') {
      row_ = std::min(rows_ - 1, row_ + std::max(1, parameters[0]));
    } else if (out[i] == 'r') {
      // The scroll region, counted from 1; none given: the whole screen. The cursor goes home.
      top_ = parameters[0] > 0 ? parameters[0] - 1 : 0;
      bottom_ = parameters.size() > 1 && parameters[1] > 0 ? parameters[1] - 1 : rows_ - 1;
      row_ = column_ = 0;
    } else if (out[i] == 'J' && parameters[0] == 2) {
      // Erased in the colour set, as a terminal whose terminfo says bce does.
      for (Cell& cell : cells_) cell = {U' ', foreground_, background_};
    } else if (out[i] == 'm') {
      Sgr(parameters);
    }
    // Every sequence but a colour's moves the cursor, or goes home.
    if (out[i] != 'm') atLastColumn_ = false;
    return i + 1;
  }

  void Sgr(const std::vector<int>& p) {
    for (size_t k = 0; k < p.size(); ++k) {
      const int code = p[k];
      if (code == 0) {
        bold_ = false;
        foregroundAnsi_ = -1;
        foreground_ = background_ = -1;
      } else if (code == 1) {
        bold_ = true;
      } else if (code >= 30 && code <= 37) {
        foregroundAnsi_ = code - 30;
      } else if (code >= 90 && code <= 97) {
        foregroundAnsi_ = code - 90 + 8;
      } else if (code >= 40 && code <= 47) {
        background_ = PcFromAnsi(code - 40);
      } else if (code >= 100 && code <= 107) {
        background_ = PcFromAnsi(code - 100 + 8);
      } else if ((code == 38 || code == 48) && p[k + 1] == 2) {
        const int pc = PcFromRgb(p[k + 2], p[k + 3], p[k + 4]);
        if (code == 38) {
          foregroundAnsi_ = -1;
          foreground_ = pc;
        } else {
          background_ = pc;
        }
        k += 4;
      }
    }
    if (foregroundAnsi_ >= 0) {
      // Bold brightens the eight colours, as 8-colour terminals show it.
      foreground_ =
          PcFromAnsi(bold_ && foregroundAnsi_ < 8 ? foregroundAnsi_ + 8 : foregroundAnsi_);
    }
  }

  size_t Character(std::string_view out, size_t i) {
    if (out[i] == '\r') {
      atLastColumn_ = false;
      column_ = 0;
      return i + 1;
    }
    const auto lead = static_cast<unsigned char>(out[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t symbol = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) symbol = symbol << 6 | (out[i + k] & 0x3F);
    if (atLastColumn_ || row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
      wroteOutside = true;
    } else {
      cells_[Index(row_, column_)] = {symbol, foreground_, background_};
    }
    // Without autowrap the cursor stays on the last column, where the next character would go
    // over the one just written.
    if (column_ == columns_ - 1) {
      atLastColumn_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  // A line down; at the scroll region's bottom the region moves up and a blank line in the
  // colour set comes in.
  void Index() {
    if (row_ != bottom_) {
      ++row_;
      return;
    }
    const auto begin = cells_.begin() + static_cast<ptrdiff_t>(Index(top_, 0));
    const auto end = cells_.begin() + static_cast<ptrdiff_t>(Index(bottom_ + 1, 0));
    std::move(begin + columns_, end, begin);
    std::fill(end - columns_, end, Cell{U' ', foreground_, background_});
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int top_ = 0;
  int bottom_ = rows_ - 1;
  int row_ = 0;
  int column_ = 0;
  bool atLastColumn_ = false;
  bool bold_ = false;
  int foregroundAnsi_ = -1;
  int foreground_ = -1;
  int background_ = -1;
};

GraphicsOutputSettings Settings(GraphicsProtocol protocol,
                                ColorDepth depth = ColorDepth::kTrueColor, int cellWidth = 0,
                                int cellHeight = 0) {
  GraphicsOutputSettings settings;
  settings.protocol = protocol;
  settings.colorDepth = depth;
  settings.cellWidthPixels = cellWidth;
  settings.cellHeightPixels = cellHeight;
  return settings;
}

// The VGA mode with its left half red (4) and its right half light blue (9).
pc::DisplayAdapter HalvesPicture() {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  for (int y = 0; y < 480; ++y) {
    display.FillPixelSpan(y, 0, 319, 4);
    display.FillPixelSpan(y, 320, 639, 9);
  }
  return display;
}

// The VGA mode in sixteen upright stripes, one of each PC colour, 0 at the left; each stripe is
// five cells wide on a terminal of 100 x 30.
pc::DisplayAdapter StripesPicture() {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  for (int y = 0; y < 480; ++y) {
    for (int color = 0; color < 16; ++color) {
      display.FillPixelSpan(y, color * 40, color * 40 + 39, static_cast<uint8_t>(color));
    }
  }
  return display;
}

TEST(GraphicsFramePlacement, ThePictureKeepsItsShapeCentredOnTheTerminal) {
  struct Case {
    const char* name;
    int columns, rows;
    GraphicsOutputSettings settings;
    FramePlacement placement;
  };
  const GraphicsOutputSettings symbols;
  for (const Case& c : {
           Case{"wide terminal", 100, 30, symbols, {10, 0, 80, 30}},
           Case{"the usual 80 x 24", 80, 24, symbols, {8, 0, 64, 24}},
           Case{"tall terminal", 80, 60, symbols, {0, 15, 80, 30}},
           Case{"cells of a known 1:2 shape",
                120,
                40,
                Settings(GraphicsProtocol::kKitty, ColorDepth::kTrueColor, 10, 20),
                {6, 0, 107, 40}},
           Case{"sixels leave the last row",
                120,
                40,
                Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 9, 18),
                {8, 0, 104, 39}},
           Case{"iTerm2 leaves the last row",
                100,
                31,
                Settings(GraphicsProtocol::kIterm2),
                {10, 0, 80, 30}},
           Case{"sixels without a cell size are symbols",
                100,
                30,
                Settings(GraphicsProtocol::kSixels),
                {10, 0, 80, 30}},
           Case{"square cells",
                100,
                30,
                Settings(GraphicsProtocol::kKitty, ColorDepth::kTrueColor, 16, 16),
                {30, 0, 40, 30}},
           Case{"no terminal", 0, 0, symbols, {}},
       }) {
    EXPECT_EQ(host::PlaceFrame(c.columns, c.rows, c.settings), c.placement) << c.name;
  }
}

TEST(GraphicsEnvironment, NamesKittyAndIterm2TakesTheTerminalsWordOnSixelsButNotUnderTmux) {
  struct Case {
    std::vector<std::string> environment;
    GraphicsProtocol protocol;
    bool sixelsIfAnswered, drawsSextants;
  };
  for (const Case& c : {
           Case{{"TERM=xterm-kitty"}, GraphicsProtocol::kKitty, false, true},
           Case{{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"},
                GraphicsProtocol::kIterm2,
                false,
                false},
           Case{{"TERM=xterm-256color", "LC_TERMINAL=iTerm2"},
                GraphicsProtocol::kIterm2,
                false,
                false},
           Case{{"TERM=foot"}, GraphicsProtocol::kSymbols, true, false},
           Case{{"TERM=xterm-256color"}, GraphicsProtocol::kSymbols, true, false},
           Case{{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"},
                GraphicsProtocol::kSymbols,
                false,
                false},
           Case{{"TERMINAL=xterm-kitty"}, GraphicsProtocol::kSymbols, true, false},
           Case{{}, GraphicsProtocol::kSymbols, true, false},
       }) {
    SCOPED_TRACE(c.environment.empty() ? "empty" : c.environment.back());
    const host::GraphicsEnvironment found = host::ReadGraphicsEnvironment(c.environment);
    EXPECT_EQ(found.protocol, c.protocol);
    EXPECT_EQ(found.sixelsIfAnswered, c.sixelsIfAnswered);
    EXPECT_EQ(found.drawsSextants, c.drawsSextants);
  }
}

TEST(GraphicsFrameSymbols, ShowThePictureInPcColoursAtEveryColourDepthWithBlackBesideIt) {
  const pc::DisplayAdapter display = StripesPicture();
  for (ColorDepth depth : {ColorDepth::kTrueColor, ColorDepth::kAnsi16, ColorDepth::kAnsi8}) {
    SCOPED_TRACE(static_cast<int>(depth));
    TerminalModel terminal(100, 30);
    terminal.Apply(
        host::RenderGraphicsFrame(display, 100, 30, Settings(GraphicsProtocol::kSymbols, depth)));
    ASSERT_FALSE(terminal.wroteOutside);
    EXPECT_TRUE(terminal.imagesAt.empty());
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 100; ++column) {
        const int expected = column < 10 || column >= 90 ? 0 : (column - 10) / 5;
        ASSERT_EQ(terminal.SolidColor(row, column), expected) << row << ", " << column;
      }
    }
  }
}

TEST(GraphicsFrameSymbols, WithoutUtf8AreColouredBlanksInPlainAscii) {
  const std::string out = host::RenderGraphicsFrame(HalvesPicture(), 100, 30, [] {
    GraphicsOutputSettings settings;
    settings.utf8 = false;
    return settings;
  }());
  for (char byte : out) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  TerminalModel terminal(100, 30);
  terminal.Apply(out);
  EXPECT_EQ(terminal.SolidColor(12, 30), 4);
  EXPECT_EQ(terminal.SolidColor(12, 70), 9);
}

TEST(GraphicsFrameSymbols, TheEgaPictureIsStretchedToTheSameShape) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kEgaGraphicsMode);
  for (int y = 0; y < 175; ++y) display.FillPixelSpan(y, 0, 639, 2);
  TerminalModel terminal(100, 30);
  terminal.Apply(host::RenderGraphicsFrame(display, 100, 30, {}));
  for (int row = 0; row < 30; ++row) {
    EXPECT_EQ(terminal.SolidColor(row, 50), row < 15 ? 2 : 0) << "row " << row;
  }
}

TEST(GraphicsFrameSymbols, ALaterFrameSendsOnlyWhatChanged) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  GraphicsFrame frame;
  const GraphicsOutputSettings settings;
  TerminalModel terminal(100, 30);
  terminal.Apply(frame.Render(display, 100, 30, settings));
  EXPECT_FALSE(frame.NeedsRender(display, 100, 30, settings));
  EXPECT_EQ(frame.Render(display, 100, 30, settings), "");

  // One cell's worth of pixels: columns 80-87 and lines 32-47 are cell row 2, column 10 + 10.
  for (int y = 32; y < 48; ++y) display.FillPixelSpan(y, 80, 87, 14);
  ASSERT_TRUE(frame.NeedsRender(display, 100, 30, settings));
  const std::string change = frame.Render(display, 100, 30, settings);
  terminal.Apply(change);
  EXPECT_LT(change.size(), 100u);
  EXPECT_EQ(terminal.SolidColor(2, 20), 14);

  TerminalModel fresh(100, 30);
  fresh.Apply(host::RenderGraphicsFrame(display, 100, 30, settings));
  EXPECT_TRUE(terminal.SameScreen(fresh));

  // A new terminal size, or a picture drawn over, takes a whole frame again.
  EXPECT_TRUE(frame.NeedsRender(display, 120, 30, settings));
  frame.Invalidate();
  EXPECT_TRUE(frame.NeedsRender(display, 100, 30, settings));
  EXPECT_GT(frame.Render(display, 100, 30, settings).size(), 100u * 30);
}

TEST(GraphicsFrameImages, GoOutThroughTheChosenProtocolAtThePicturesPlace) {
  const pc::DisplayAdapter display = HalvesPicture();
  struct Case {
    GraphicsOutputSettings settings;
    int columns, rows;
    std::string_view start;  // how the image begins
    std::string_view size;   // where the image states its size in cells, if it does
    std::pair<int, int> at;
  };
  for (const Case& c : {
           Case{Settings(GraphicsProtocol::kKitty),
                100,
                30,
                "\x1b_Ga=T,f=100,i=3615,q=2,C=1,",
                "c=80,r=30",
                {0, 10}},
           Case{Settings(GraphicsProtocol::kIterm2),
                100,
                31,
                "\x1b]1337;File=",
                "width=80;height=30",
                {0, 10}},
           Case{Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 9, 18),
                120,
                40,
                "\x1bP",
                "",
                {0, 8}},
       }) {
    SCOPED_TRACE(c.start.substr(1));
    const std::string out = host::RenderGraphicsFrame(display, c.columns, c.rows, c.settings);
    EXPECT_NE(out.find(c.start), std::string::npos);
    EXPECT_NE(out.find(c.size), std::string::npos);
    TerminalModel terminal(c.columns, c.rows);
    terminal.Apply(out);
    EXPECT_EQ(terminal.imagesAt, (std::vector<std::pair<int, int>>{c.at}));
    EXPECT_FALSE(terminal.wroteOutside);
  }
}

TEST(GraphicsFrameImages, ALaterSixelFrameCoversOnlyTheCellsUnderTheChange) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  GraphicsFrame frame;
  const GraphicsOutputSettings sixels =
      Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 9, 18);
  frame.Render(display, 120, 40, sixels);  // 104 x 39 cells from column 8
  EXPECT_EQ(frame.Render(display, 120, 40, sixels), "");
  // Pixels 300-305 of lines 200-203 lie under cells 48-49 of row 16.
  for (int y = 200; y <= 203; ++y) display.FillPixelSpan(y, 300, 305, 14);
  const std::string change = frame.Render(display, 120, 40, sixels);
  EXPECT_TRUE(change.starts_with("\x1b[17;57H\x1bP")) << change.substr(0, 20);
  EXPECT_NE(change.find("\"1;1;18;18"), std::string::npos);
}

// A disc-like square of `color` with its corner at (x, y), 20 pixels a side.
void PaintSquare(pc::DisplayAdapter& display, int x, int y, uint8_t color) {
  for (int line = y; line < y + 20; ++line) display.FillPixelSpan(line, x, x + 19, color);
}

// The colour kitty's image should hold at each pixel: the picture scaled nearest-neighbour.
void ExpectKittyShowsThePicture(const KittyScreen& kitty, const pc::DisplayAdapter& display) {
  ASSERT_GT(kitty.width, 0);
  const auto pixels = display.Pixels();
  for (int y = 0; y < kitty.height; ++y) {
    for (int x = 0; x < kitty.width; ++x) {
      const int sourceX = x * display.pixelWidth() / kitty.width;
      const int sourceY = y * display.pixelHeight() / kitty.height;
      ASSERT_EQ(kitty.At(x, y), pixels[sourceY * display.pixelWidth() + sourceX])
          << "at " << x << ", " << y;
    }
  }
  EXPECT_FALSE(kitty.outOfBounds);
}

// kitty keeps one image at its cells' pixels: a later frame edits the rectangles that changed,
// one for each change, never a new image or a moment without one.
TEST(GraphicsFrameImages, ALaterKittyFrameEditsEachChangedRectangleOfTheOneImage) {
  pc::DisplayAdapter display = HalvesPicture();
  GraphicsFrame frame;
  const GraphicsOutputSettings kitty =
      Settings(GraphicsProtocol::kKitty, ColorDepth::kTrueColor, 9, 20);
  KittyScreen screen;
  const std::string first = frame.Render(display, 100, 30, kitty);
  // The picture of two colours packs into far less than its pixels.
  EXPECT_LT(first.size(), 20000u);
  screen.Apply(first);
  // 89 x 30 cells of 9 x 20 pixels: 20 whole lines to each of the PC's 30 text rows, at 4:3.
  EXPECT_EQ(screen.width, 800);
  EXPECT_EQ(screen.height, 600);
  ExpectKittyShowsThePicture(screen, display);
  EXPECT_EQ(frame.Render(display, 100, 30, kitty), "");

  PaintSquare(display, 40, 40, 14);
  PaintSquare(display, 500, 300, 2);
  const std::string next = frame.Render(display, 100, 30, kitty);
  const std::vector<KittyCommand> commands = KittyCommands(next);
  ASSERT_EQ(commands.size(), 2u) << next.substr(0, 200);
  for (const KittyCommand& edit : commands) {
    EXPECT_EQ(edit.Value("a"), "f") << edit.keys;
    EXPECT_EQ(edit.Value("r"), "1") << edit.keys;
    EXPECT_EQ(edit.Value("i"), "3615") << edit.keys;
    // 20 source pixels are 25 of the image's each way, with a pixel or so more each side.
    EXPECT_LE(edit.Number("s"), 28) << edit.keys;
    EXPECT_LE(edit.Number("v"), 28) << edit.keys;
  }
  screen.Apply(next);
  ExpectKittyShowsThePicture(screen, display);
}

// kitty's image stands in the middle of its cells to the pixel, also where the cells' pixels do
// not divide evenly round it: the cell its corner is in, and how far into that cell.
TEST(GraphicsFrameImages, KittysImageIsCentredInItsCellsToThePixel) {
  pc::DisplayAdapter display = HalvesPicture();
  bool offsetAcross = false;
  bool offsetDown = false;
  for (const auto [cellWidth, cellHeight, columns, rows] :
       {std::array{7, 15, 100, 30}, std::array{10, 19, 97, 31}, std::array{9, 17, 120, 40},
        std::array{8, 16, 80, 25}}) {
    SCOPED_TRACE(testing::Message()
                 << columns << " x " << rows << " cells of " << cellWidth << " x " << cellHeight);
    const GraphicsOutputSettings kitty =
        Settings(GraphicsProtocol::kKitty, ColorDepth::kTrueColor, cellWidth, cellHeight);
    GraphicsFrame frame;
    const std::string out = frame.Render(display, columns, rows, kitty);
    const size_t placed = out.find("\x1b_Ga=T");
    ASSERT_NE(placed, std::string::npos);
    // The cursor move just before it: ESC [ row ; column H.
    const size_t move = out.rfind("\x1b[", placed);
    ASSERT_NE(move, std::string::npos);
    int row = 0, column = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + move, "\x1b[%d;%dH", &row, &column), 2);
    KittyScreen screen;
    screen.Apply(out);
    const KittyCommand command = KittyCommands(out.substr(placed)).front();
    const int offsetX = command.Number("X"), offsetY = command.Number("Y");
    EXPECT_LT(offsetX, cellWidth);
    EXPECT_LT(offsetY, cellHeight);
    offsetAcross |= offsetX > 1;
    offsetDown |= offsetY > 1;
    const FramePlacement place = host::PlaceFrame(columns, rows, kitty);
    const int spareX = place.columns * cellWidth - screen.width;
    const int spareY = place.rows * cellHeight - screen.height;
    EXPECT_NEAR((column - 1) * cellWidth + offsetX, place.left * cellWidth + spareX / 2.0, 1);
    EXPECT_NEAR((row - 1) * cellHeight + offsetY, place.top * cellHeight + spareY / 2.0, 1);
  }
  // Cells that divide evenly could not show an offset lost.
  EXPECT_TRUE(offsetAcross && offsetDown);
}

// The bubbles' scroll (rows 1-29 up one text row, 16 lines; the last row stays): a terminal that
// erases in the colour set is asked to move the rows of cells by the whole rows nearest those
// lines, exactly where the picture is 30, 60 or 90 rows high and one of the 1 1/3 rows where it
// is 40, and only what differs after is sent; elsewhere every changed cell goes out again.
TEST(GraphicsFrameSymbols, AScrollIsMovedByTheTerminalByTheNearestWholeRowsOfCells) {
  const struct {
    int columns, rows;
    bool erasesInBackground;
    bool moved;
  } cases[] = {
      {200, 60, true, true},    // 8 lines a row: moved by 2 rows
      {300, 90, true, true},    // 16 / 3 lines a row: moved by 3 rows
      {120, 40, true, true},    // 12 lines a row: moved by 1, the third of a row left sent
      {200, 60, false, false},  // rows brought in would be in the terminal's own colour
  };
  for (const auto& c : cases) {
    pc::DisplayAdapter display;
    display.SetMode(pc::kVgaGraphicsMode);
    for (int y = 0; y < 29 * 16; y += 37)
      PaintSquare(display, y, y, static_cast<uint8_t>(1 + y % 15));
    GraphicsFrame frame;
    GraphicsOutputSettings settings;
    settings.erasesInBackground = c.erasesInBackground;
    TerminalModel terminal(c.columns, c.rows);
    terminal.Apply(frame.Render(display, c.columns, c.rows, settings));
    for (int pass = 0; pass < 3; ++pass) {
      display.ScrollUp(1, 29, pc::TextCell{' ', 0});
      PaintSquare(display, 300, 430, 12);
      const std::string next = frame.Render(display, c.columns, c.rows, settings);
      terminal.Apply(next);
      TerminalModel fresh(c.columns, c.rows);
      fresh.Apply(host::RenderGraphicsFrame(display, c.columns, c.rows, settings));
      EXPECT_TRUE(terminal.SameScreen(fresh)) << c.columns << " x " << c.rows << ", pass " << pass;
      EXPECT_EQ(next.find("\x1b"
                          "D") != std::string::npos,
                c.moved)
          << c.columns << " x " << c.rows;
    }
  }
}

// An outline of `color` round (x, y), as the bubbles draw theirs.
void PaintRing(pc::DisplayAdapter& display, int x, int y, int radius, uint8_t color) {
  for (int step = 0; step < 8 * radius; ++step) {
    const double angle = step * 3.14159265358979 / (4 * radius);
    const int px = x + static_cast<int>(std::lround(radius * std::cos(angle)));
    const int py = y + static_cast<int>(std::lround(radius * std::sin(angle) * 0.8));
    if (px >= 0 && px < 640 && py >= 0 && py < 480) display.SetPixel(px, py, color);
  }
}

// The bubbles for many passes, on terminals of every kind the symbols go to: each frame sent
// (a scroll by whole rows of cells or none, the cells of each colour together, the cursor's
// shortest way to each) leaves the terminal showing what a whole frame of the picture shows.
TEST(GraphicsFrameSymbols, RisingRingsShowAsAWholeFrameWouldOnEveryTerminal) {
  struct Case {
    const char* what;
    int columns, rows;
    ColorDepth depth;
    bool erasesInBackground, utf8;
  };
  for (const Case& c : {
           Case{"80 x 25", 80, 25, ColorDepth::kTrueColor, true, true},
           Case{"120 x 40", 120, 40, ColorDepth::kTrueColor, true, true},
           Case{"200 x 60", 200, 60, ColorDepth::kTrueColor, true, true},
           Case{"120 x 40 without erasing in the colour set", 120, 40, ColorDepth::kTrueColor,
                false, true},
           Case{"120 x 40 in 16 colours", 120, 40, ColorDepth::kAnsi16, true, true},
           Case{"120 x 40 in 8 colours", 120, 40, ColorDepth::kAnsi8, true, true},
           Case{"120 x 40 in ASCII", 120, 40, ColorDepth::kTrueColor, true, false},
           Case{"a picture as wide as the terminal", 100, 60, ColorDepth::kTrueColor, true, true},
       }) {
    SCOPED_TRACE(c.what);
    pc::DisplayAdapter display;
    display.SetMode(pc::kVgaGraphicsMode);
    GraphicsFrame frame;
    GraphicsOutputSettings settings;
    settings.colorDepth = c.depth;
    settings.erasesInBackground = c.erasesInBackground;
    settings.utf8 = c.utf8;
    TerminalModel terminal(c.columns, c.rows);
    terminal.Apply(frame.Render(display, c.columns, c.rows, settings));
    for (int pass = 0; pass < 40; ++pass) {
      PaintRing(display, (pass * 151) % 640, 430, 3 + (pass * 7) % 31,
                static_cast<uint8_t>(1 + pass % 15));
      display.ScrollUp(1, 30, pc::TextCell{' ', 0});
      terminal.Apply(frame.Render(display, c.columns, c.rows, settings));
      TerminalModel fresh(c.columns, c.rows);
      fresh.Apply(host::RenderGraphicsFrame(display, c.columns, c.rows, settings));
      ASSERT_TRUE(terminal.SameScreen(fresh)) << "pass " << pass;
      ASSERT_FALSE(terminal.wroteOutside) << "pass " << pass;
    }
  }
}

// Marks of two colours in turn along the rows go out a colour at a time: two colour changes for
// the frame, not one a mark.
TEST(GraphicsFrameSymbols, TheCellsOfOneColourGoOutTogether) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  GraphicsFrame frame;
  const GraphicsOutputSettings settings;
  TerminalModel terminal(100, 30);
  terminal.Apply(frame.Render(display, 100, 30, settings));
  for (int mark = 0; mark < 20; ++mark) {
    for (int y : {100, 101, 200, 201}) {
      display.FillPixelSpan(y, 20 + 30 * mark, 22 + 30 * mark, mark % 2 ? 12 : 9);
    }
  }
  const std::string next = frame.Render(display, 100, 30, settings);
  terminal.Apply(next);
  size_t foregrounds = 0;
  for (size_t at = next.find("38;2;"); at != std::string::npos; at = next.find("38;2;", at + 1)) {
    ++foregrounds;
  }
  EXPECT_EQ(foregrounds, 2u) << next;
  TerminalModel fresh(100, 30);
  fresh.Apply(host::RenderGraphicsFrame(display, 100, 30, settings));
  EXPECT_TRUE(terminal.SameScreen(fresh));
}

// Where the picture scrolls by text rows, kitty moves its image's lines (in bands that never
// overlap their copy) and gets only what is new.
TEST(GraphicsFrameImages, AScrollIsMovedWithinKittysImage) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  for (int y = 0; y < 29 * 16; y += 37)
    PaintSquare(display, y, y, static_cast<uint8_t>(1 + y % 15));
  GraphicsFrame frame;
  const GraphicsOutputSettings kitty =
      Settings(GraphicsProtocol::kKitty, ColorDepth::kTrueColor, 9, 20);
  KittyScreen screen;
  screen.Apply(frame.Render(display, 80, 25, kitty));
  for (int pass = 0; pass < 2; ++pass) {
    display.ScrollUp(1, 29, pc::TextCell{' ', 0});
    PaintSquare(display, 300, 430, 12);
    const std::string next = frame.Render(display, 80, 25, kitty);
    size_t copies = 0;
    size_t editedPixels = 0;
    for (const KittyCommand& command : KittyCommands(next)) {
      if (command.Value("a") == "c") ++copies;
      if (command.Value("a") == "f") editedPixels += command.Number("s") * command.Number("v");
    }
    EXPECT_EQ(copies, 28u);
    // The new square and the blanked row, not the whole picture.
    EXPECT_LT(editedPixels, static_cast<size_t>(screen.width * screen.height / 8));
    screen.Apply(next);
    ExpectKittyShowsThePicture(screen, display);
  }
}

// Each disc drawn apart is a sixel image of its own cells, not one rectangle round both.
TEST(GraphicsFrameImages, ALaterSixelFrameIsOneImageForEachChangedRegion) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  GraphicsFrame frame;
  const GraphicsOutputSettings sixels =
      Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 9, 18);
  frame.Render(display, 120, 40, sixels);
  PaintSquare(display, 40, 40, 14);
  PaintSquare(display, 500, 300, 2);
  const std::string change = frame.Render(display, 120, 40, sixels);
  std::vector<std::string> sizes;
  for (size_t at = change.find("\"1;1;"); at != std::string::npos;
       at = change.find("\"1;1;", at + 1)) {
    sizes.push_back(change.substr(at + 5, change.find('#', at) - at - 5));
  }
  // 20 pixels at 104 x 39 cells of 9 x 18 over 640 x 480 cover 4 cells across and 2 or 3 down.
  EXPECT_EQ(sizes.size(), 2u) << change.substr(0, 300);
  for (const std::string& size : sizes) EXPECT_LE(size.size(), 5u) << size;
}

// Many small changes side by side (the bubbles) cost less as one sixel image round them than as
// one each, each with its own palette and bands: the cheaper goes.
TEST(GraphicsFrameImages, ManySmallSixelChangesGoAsOneImageRoundThemWhereThatCostsLess) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  GraphicsFrame frame;
  const GraphicsOutputSettings sixels =
      Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 9, 18);
  frame.Render(display, 120, 40, sixels);
  for (int x = 20; x < 600; x += 24) display.FillPixelSpan(200, x, x + 3, 15);
  const std::string change = frame.Render(display, 120, 40, sixels);
  size_t images = 0;
  for (size_t at = change.find("\x1bP"); at != std::string::npos;
       at = change.find("\x1bP", at + 1)) {
    ++images;
  }
  EXPECT_EQ(images, 1u) << change.size() << " bytes";
}

// A terminal that draws no sixel image bigger than so many pixels gets the picture on fewer
// cells, whole ones at the 4:3 shape, centred; where not one cell fits, in characters.
TEST(GraphicsFrameBounds, SixelsStayWithinTheLargestImageTheTerminalDraws) {
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  for (int y = 0; y < 480; ++y) display.FillPixelSpan(y, 0, 639, 15);  // every pixel drawn
  struct Case {
    const char* what;
    int mostWidth, mostHeight;
    int columns, rows;  // the placement's
  };
  // 200 x 60 cells of 6 x 13: the whole picture would be 170 x 59 cells, 1020 x 767 pixels.
  for (const Case& c :
       {Case{"no bound", 0, 0, 170, 59}, Case{"xterm's default", 1000, 1000, 166, 57},
        Case{"a window smaller than the default", 1000, 520, 116, 40},
        Case{"smaller than a cell", 5, 5, 0, 0}}) {
    SCOPED_TRACE(c.what);
    GraphicsOutputSettings settings =
        Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 6, 13);
    settings.sixelMostWidth = c.mostWidth;
    settings.sixelMostHeight = c.mostHeight;
    const FramePlacement place = host::PlaceFrame(200, 60, settings);
    const std::string out = host::RenderGraphicsFrame(display, 200, 60, settings);
    if (c.columns == 0) {
      EXPECT_EQ(out.find("\x1bP"), std::string::npos) << "sixels";
      continue;
    }
    EXPECT_EQ(place.columns, c.columns);
    EXPECT_EQ(place.rows, c.rows);
    EXPECT_EQ(place.left, (200 - c.columns) / 2);
    EXPECT_EQ(place.top, (59 - c.rows) / 2);
    const size_t raster = out.find("q\"1;1;");
    ASSERT_NE(raster, std::string::npos);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + raster, "q\"1;1;%d;%d", &width, &height), 2);
    EXPECT_EQ(width, c.columns * 6);
    EXPECT_EQ(height, c.rows * 13);
  }
}

// What a terminal says of itself is bounded by what a display can be: a cell size outside 1-256
// pixels is none, a picture in pixels beyond 8192 a side is drawn in characters, and the picture
// goes into at most 4096 x 2048 cells, however many the terminal claims.
TEST(GraphicsFrameBounds, AnAbsurdTerminalGetsABoundedPicture) {
  const pc::DisplayAdapter display = HalvesPicture();
  struct Case {
    GraphicsProtocol protocol;
    int cellWidth, cellHeight;
    int columns, rows;
    bool pixels;  // whether the picture comes in the protocol's pixels
  };
  for (const Case& c : {
           Case{GraphicsProtocol::kSixels, 9, 18, 120, 40, true},
           Case{GraphicsProtocol::kSixels, 257, 18, 120, 40, false},
           Case{GraphicsProtocol::kSixels, 65535, 65535, 80, 25, false},
           Case{GraphicsProtocol::kSixels, 2147483647, 2147483647, 80, 25, false},
           Case{GraphicsProtocol::kSixels, -9, 18, 80, 25, false},
           Case{GraphicsProtocol::kKitty, 256, 256, 100, 30, false},
           Case{GraphicsProtocol::kKitty, 9, 20, 900, 400, true},
           Case{GraphicsProtocol::kKitty, 9, 20, 1000, 500, false},
           Case{GraphicsProtocol::kSymbols, 0, 0, 65535, 65535, false},
       }) {
    SCOPED_TRACE(testing::Message() << c.cellWidth << " x " << c.cellHeight << " pixels, "
                                    << c.columns << " x " << c.rows << " cells");
    const GraphicsOutputSettings settings =
        Settings(c.protocol, ColorDepth::kTrueColor, c.cellWidth, c.cellHeight);
    const FramePlacement place = host::PlaceFrame(c.columns, c.rows, settings);
    EXPECT_LE(place.left + place.columns, 4096);
    EXPECT_LE(place.top + place.rows, 2048);
    const std::string out = host::RenderGraphicsFrame(display, c.columns, c.rows, settings);
    const bool pixels =
        out.find("\x1bP") != std::string::npos || out.find("\x1b_G") != std::string::npos;
    EXPECT_EQ(pixels, c.pixels);
    // The black of 4096 x 2048 cells and the picture's cells in it, no more.
    EXPECT_LT(out.size(), 64u << 20);
  }
}

TEST(GraphicsFrameImages, OnlyKittyNeedsItsImageTakenAwayAtTheEnd) {
  GraphicsFrame frame;
  EXPECT_EQ(frame.Leave(Settings(GraphicsProtocol::kKitty)), "\x1b_Ga=d,d=I,i=3615,q=2\x1b\\");
  EXPECT_EQ(frame.Leave(Settings(GraphicsProtocol::kSixels, ColorDepth::kTrueColor, 9, 18)), "");
  EXPECT_EQ(frame.Leave({}), "");
}

TEST(GraphicsFrame, TheTextModeHasNoFrame) {
  pc::DisplayAdapter display;
  GraphicsFrame frame;
  EXPECT_FALSE(frame.NeedsRender(display, 100, 30, {}));
  EXPECT_EQ(frame.Render(display, 100, 30, {}), "");
}

}  // namespace
