#include "hosts/terminal/sixel_image.h"

#include <algorithm>
#include <initializer_list>
#include <string>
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
    out += '!';
    out += std::to_string(count);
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

void AppendNumbers(std::string& out, std::initializer_list<int> numbers) {
  bool first = true;
  for (int number : numbers) {
    if (!first) out += ';';
    out += std::to_string(number);
    first = false;
  }
}

}  // namespace

void AppendSixels(std::string& out, PictureView picture, int width, int height,
                  PixelRectangle part) {
  const int firstLine = part.top;
  const int lastLine = part.bottom;
  const int partWidth = part.right - part.left + 1;
  ScaledPicture scaled(picture, width, height);
  // The sixels first, so that only the colours they use need a register: a region of one bubble
  // defines two colours, not sixteen.
  std::string sixels;
  unsigned used = 1u << kBlack;
  std::vector<uint8_t> colors(static_cast<size_t>(partWidth));
  // Each colour's sixels along the row at hand; the part's sixels start at its left edge.
  std::vector<uint8_t> masks(static_cast<size_t>(kPcColors) * partWidth, 0);
  for (int top = firstLine; top <= lastLine; top += kLinesPerSixel) {
    const int lines = std::min(kLinesPerSixel, lastLine - top + 1);
    unsigned present = 0;
    for (int line = 0; line < lines; ++line) {
      if (line == 0 || !scaled.SameSource(top + line - 1)) {
        scaled.Line(top + line, part.left, part.right, colors);
      }
      for (int x = 0; x < partWidth; ++x) {
        masks[static_cast<size_t>(colors[x]) * partWidth + x] |= static_cast<uint8_t>(1 << line);
        present |= 1u << colors[x];
      }
    }
    used |= present;
    if (top != firstLine) sixels += '-';
    // Black first over the whole row, then the other colours over it: black, the most common
    // colour, costs a few bytes a row instead of runs between every other colour.
    sixels += "#0";
    AppendRun(sixels, static_cast<char>(kFirstSixel + (1 << lines) - 1), partWidth);
    for (int color = 0; color < kPcColors; ++color) {
      if (!(present & 1u << color)) continue;
      uint8_t* colorMasks = &masks[static_cast<size_t>(color) * partWidth];
      if (color != kBlack) {
        sixels += "$#";
        sixels += std::to_string(color);
        AppendColorRow(sixels, colorMasks, partWidth);
      }
      std::fill(colorMasks, colorMasks + partWidth, 0);
    }
  }
  out += kStart;
  out += '"';
  AppendNumbers(out, {1, 1, partWidth, lastLine - firstLine + 1});
  for (int color = 0; color < kPcColors; ++color) {
    if (!(used & 1u << color)) continue;
    const Rgb rgb = PcColorRgb(color);
    out += '#';
    AppendNumbers(out, {color, 2, Percent(rgb.red), Percent(rgb.green), Percent(rgb.blue)});
  }
  out += sixels;
  out += kEnd;
}

}  // namespace host
