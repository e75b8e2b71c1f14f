// The pictures' symbols as a real terminal takes them: frames of rising rings, made as the host
// makes them (the rows moved by the terminal where the picture scrolls, the cells a pair of
// colours at a time, the cursor's shortest way to each), sent to tmux, leave every cell showing
// what the picture's cell is to look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/graphics_frame.h"
#include "hosts/terminal/terminal_bytes.h"
#include "pc/display_adapter.h"
#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/tmux_terminal.h"

namespace testing_terminal {
namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kPasses = 40;

// The quadrant block elements by shape, bit 0 the top left quarter, as the host writes them.
constexpr char32_t kQuadrants[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// An outline of `color` round (x, y), as the bubbles draw theirs.
void PaintRing(pc::DisplayAdapter& display, int x, int y, int radius, uint8_t color) {
  for (int step = 0; step < 8 * radius; ++step) {
    const double angle = step * 3.14159265358979 / (4 * radius);
    const int px = x + static_cast<int>(std::lround(radius * std::cos(angle)));
    const int py = y + static_cast<int>(std::lround(radius * std::sin(angle) * 0.8));
    if (px >= 0 && px < kPictureWidth && py >= 0 && py < kPictureHeight) {
      display.SetPixel(px, py, color);
    }
  }
}

// The colour of each quarter of a cell, top left first, in 24-bit colour.
using Quarters = std::array<int, 4>;

Quarters QuartersOf(host::CellLook look) {
  Quarters quarters;
  for (int part = 0; part < 4; ++part) {
    quarters[part] = kPcColourRgb[look.shape >> part & 1 ? look.foreground : look.background];
  }
  return quarters;
}

// What tmux shows of a cell, where its character is a quadrant; a cell erased shows tmux's
// default colours in a capture, whatever colour it was erased in: taken as black.
std::optional<Quarters> QuartersShown(const ScreenCell& cell) {
  const auto found = std::find(std::begin(kQuadrants), std::end(kQuadrants), cell.character);
  if (found == std::end(kQuadrants)) return std::nullopt;
  const int shape = static_cast<int>(found - std::begin(kQuadrants));
  Quarters quarters;
  for (int part = 0; part < 4; ++part) {
    const int colour = shape >> part & 1 ? cell.foreground : cell.background;
    quarters[part] = colour < 0 ? 0 : colour;
  }
  return quarters;
}

class SymbolsInTmux : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SymbolsInTmux, RisingRingsShowCellForCellAsThePictureLooks) {
  const auto [columns, rows] = GetParam();
  host::GraphicsOutputSettings settings;
  settings.erasesInBackground = true;  // tmux erases in the colour set
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  host::GraphicsFrame frame;
  std::string bytes(host::kProgramModes);
  bytes += frame.Render(display, columns, rows, settings);
  for (int pass = 0; pass < kPasses; ++pass) {
    PaintRing(display, (pass * 151) % kPictureWidth, 430, 3 + (pass * 7) % 31,
              static_cast<uint8_t>(1 + pass % 15));
    display.ScrollUp(1, 30, pc::TextCell{' ', 0});
    bytes += frame.Render(display, columns, rows, settings);
  }
  ASSERT_NE(bytes.find("\x1b"
                       "D"),
            std::string::npos)
      << "the terminal was never asked to move the rows";

  const std::filesystem::path directory = MakeScratchDirectory();
  WriteFile(directory / "frames", bytes);
  TmuxTerminal terminal(columns, rows);
  // The pane lives on after the frames, so that tmux writes nothing of its own into it.
  terminal.Start("sh -c 'cat frames; exec sleep 600'", directory.string());

  const host::FramePlacement place = host::PlaceFrame(columns, rows, settings);
  const host::CellPicture cells(kPictureWidth, kPictureHeight, place.columns, place.rows, {});
  auto expected = [&](int row, int column) {
    const int r = row - place.top, c = column - place.left;
    if (r < 0 || r >= place.rows || c < 0 || c >= place.columns) return QuartersOf({});
    return QuartersOf(cells.Look(display.Pixels(), c, r));
  };
  std::string differs;
  auto matches = [&] {
    const Screen screen = terminal.Capture();
    differs.clear();
    int wrong = 0;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const ScreenCell cell = static_cast<size_t>(row) < screen.size() &&
                                        static_cast<size_t>(column) < screen[row].size()
                                    ? screen[row][column]
                                    : ScreenCell{};
        if (QuartersShown(cell) == expected(row, column)) continue;
        if (++wrong <= 5) {
          char text[160];
          const Quarters want = expected(row, column);
          std::snprintf(text, sizeof text,
                        " (%d, %d: U+%04X %06X on %06X, not %06X %06X %06X %06X)", row + 1,
                        column + 1, static_cast<unsigned>(cell.character), cell.foreground,
                        cell.background, want[0], want[1], want[2], want[3]);
          differs += text;
        }
      }
    }
    if (wrong > 0) differs = std::to_string(wrong) + " cells differ, first at" + differs;
    return wrong == 0;
  };
  EXPECT_TRUE(terminal.WaitFor(matches)) << differs;
}

// 16 lines are 5/6 of a row, 1 1/3 rows and two whole rows of cells.
INSTANTIATE_TEST_SUITE_P(Sizes, SymbolsInTmux,
                         testing::Values(std::pair{80, 25}, std::pair{120, 40}, std::pair{200, 60}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace testing_terminal
