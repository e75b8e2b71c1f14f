/*
 * Draws the icon with the program's own window code on a headless host, renders that display to
 * palette indices and cuts out its top left corner. ToRgb then turns such a frame into RGB bytes,
 * shrinking it on the way if asked.
 */
#include "tools/icon/icon_picture.h"

#include <string_view>

#include "hosts/headless/headless_host.h"
#include "pc/palette.h"
#include "window/draw_window.h"
#include "window/frame_styles.h"

namespace tools {

namespace {

// The window takes rows 2 to 8 and columns 1 to 14, leaving the cells around it for the red screen
// and the shadow.
constexpr int kColumns = 16;
constexpr int kRows = 9;

// The menu's colours: cyan on blue in a solid block frame with a dimmed shadow on red.
constexpr int16_t kScreenBackground = 4;
constexpr int16_t kFrameForeground = 3;
constexpr int16_t kWindowBackground = 1;
constexpr int16_t kBannerForeground = 14;

constexpr std::string_view kTitle = "Issue 1";
// Twelve characters, which fill columns 2 to 13 between the window's sides; \xF0 is a single PC
// character code, not UTF-8.
constexpr std::string_view kBanner = "-=\xF0<QPL1>\xF0=-";

void DrawScreen(console::Console& console) {
  console.SetColor(0, kScreenBackground);
  console.ClearScreen();
  int16_t shadowMode = window::shadow_mode::kDimmedRight;
  window::DrawWindow(console, /*topRow=*/2, /*leftColumn=*/1, /*height=*/7, /*width=*/14,
                     kFrameForeground, kWindowBackground, window::frame_style::kSolidBlock,
                     shadowMode, kTitle, window::title_position::kTopBetweenPieces);
  // The window's middle row, from its left side to its right.
  console.SetColor(kBannerForeground, kWindowBackground);
  console.LocateCursor(5, 2);
  console.PrintText(kBanner, false);
}

}  // namespace

pc::IndexedFrame DrawIcon(const pc::GlyphSet& font) {
  host::HeadlessHost headless;
  DrawScreen(headless.console());
  const pc::IndexedFrame screen = pc::DisplayRenderer(font).Render(headless.display());
  pc::IndexedFrame icon{kColumns * font.width(), kRows * font.height(), {}};
  icon.pixels.reserve(static_cast<size_t>(icon.width * icon.height));
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) icon.pixels.push_back(screen.At(x, y));
  }
  return icon;
}

// `factor` must be at least 1. Where it does not divide the frame's sides, the leftover pixels at
// the right and bottom are dropped.
std::vector<uint8_t> ToRgb(const pc::IndexedFrame& frame, int factor) {
  const int width = frame.width / factor;
  const int height = frame.height / factor;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width * height * 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int red = 0;
      int green = 0;
      int blue = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          // Colours are averaged, not indices, as the mean of two palette indices would be an
          // unrelated colour.
          const pc::Rgb color = pc::kPalette[frame.At(x * factor + dx, y * factor + dy) & 0x0F];
          red += color.red;
          green += color.green;
          blue += color.blue;
        }
      }
      const int count = factor * factor;
      // Adding half the count rounds to nearest: at factor 2, two pixels of 255 and two of 0 give
      // (510 + 2) / 4 = 128.
      for (int sum : {red, green, blue})
        rgb.push_back(static_cast<uint8_t>((sum + count / 2) / count));
    }
  }
  return rgb;
}

}  // namespace tools
