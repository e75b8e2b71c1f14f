#include "hosts/terminal/sixel_image.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_palette.h"

namespace host {

namespace {

constexpr int kPcColors = 16;
constexpr int kLinesPerSixel = 6;
constexpr char kFirstSixel = '?';  // the sixel of no pixels; each line adds its bit
// P2 = 1: pixels a sixel leaves out keep what the terminal shows, so the band's last sixel
// paints no line below the band.
constexpr std::string_view kStart = "\x1bP0;1;0q";
constexpr std::string_view kEnd = "\x1b\\";
constexpr uint8_t kBlack = 0;

// Sixel colours are percentages: the nearest one is within 1/255 of each channel of the palette.
int Percent(uint8_t channel) {
  return (channel * 100 + 127) / 255;
}

void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!' + std::to_string(count);
    out.push_back(sixel);
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

// One colour's sixels along a row, in runs, without the empty ones at the end.
void AppendColorRow(std::string& out, const uint8_t* masks, int width) {
  int end = width;
  while (end > 0 && masks[end - 1] == 0) --end;
  int at = 0;
  while (at < end) {
    int run = at + 1;
    while (run < end && masks[run] == masks[at]) ++run;
    AppendRun(out, static_cast<char>(kFirstSixel + masks[at]), run - at);
    at = run;
  }
}

}  // namespace

void AppendSixels(std::string& out, PictureView picture, int width, int height,
                  PixelRectangle part) {
  const int firstLine = part.top;
  const int lastLine = part.bottom;
  out += kStart;
  out += "\"1;1;" + std::to_string(part.right - part.left + 1) + ";" +
         std::to_string(lastLine - firstLine + 1);
  for (int color = 0; color < kPcColors; ++color) {
    const Rgb rgb = PcColorRgb(color);
    out += "#" + std::to_string(color) + ";2;" + std::to_string(Percent(rgb.red)) + ";" +
           std::to_string(Percent(rgb.green)) + ";" + std::to_string(Percent(rgb.blue));
  }
  // From here on `width` is the part's: its sixels start at its left edge.
  std::vector<int> sourceX(static_cast<size_t>(part.right - part.left + 1));
  for (size_t x = 0; x < sourceX.size(); ++x) {
    sourceX[x] = SourcePixel(part.left + static_cast<int>(x), width, picture.width);
  }
  width = static_cast<int>(sourceX.size());
  // Each colour's sixels along the row at hand.
  std::vector<uint8_t> masks(static_cast<size_t>(kPcColors) * width, 0);
  for (int top = firstLine; top <= lastLine; top += kLinesPerSixel) {
    const int lines = std::min(kLinesPerSixel, lastLine - top + 1);
    unsigned present = 0;
    for (int line = 0; line < lines; ++line) {
      const int sourceY = SourcePixel(top + line, height, picture.height);
      const uint8_t* source = &picture.pixels[static_cast<size_t>(sourceY) * picture.width];
      for (int x = 0; x < width; ++x) {
        const uint8_t color = source[sourceX[x]] & 0x0F;
        masks[static_cast<size_t>(color) * width + x] |= static_cast<uint8_t>(1 << line);
        present |= 1u << color;
      }
    }
    if (top != firstLine) out += '-';
    // Black first over the whole row, then the other colours over it: black, the most common
    // colour, costs a few bytes a row instead of runs between every other colour.
    out += "#0";
    AppendRun(out, static_cast<char>(kFirstSixel + (1 << lines) - 1), width);
    for (int color = 0; color < kPcColors; ++color) {
      if (!(present & 1u << color)) continue;
      uint8_t* colorMasks = &masks[static_cast<size_t>(color) * width];
      if (color != kBlack) {
        out += "$#" + std::to_string(color);
        AppendColorRow(out, colorMasks, width);
      }
      std::fill(colorMasks, colorMasks + width, 0);
    }
  }
  out += kEnd;
}

}  // namespace host
