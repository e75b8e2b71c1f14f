#include "hosts/desktop/child_cell.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pc/code_page_437.h"
#include "pc/palette.h"

namespace host {

namespace {

// A colour of the xterm palette beyond its first 16.
struct XtermRgb {
  int red;
  int green;
  int blue;
};

constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;
constexpr int kAnsiColors = 16;
constexpr int kCubeFirst = 16;
constexpr int kGreyFirst = 232;

// The levels of the xterm colour cube's six steps, and the grey ramp's start and step.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kGreyStart = 8;
constexpr int kGreyStep = 10;

// Shapes the code page lacks, drawn with the nearest it has.
constexpr std::array<std::pair<uint32_t, uint8_t>, 27> kNearShapes = {{
    {0x2013, '-'},  {0x2014, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},  {0x201C, '"'},
    {0x201D, '"'},  {0x201E, '"'},  {0x2026, '.'},  {0x2212, '-'},  {0x2501, 0xC4}, {0x2503, 0xB3},
    {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9}, {0x2523, 0xC3}, {0x252B, 0xB4},
    {0x2533, 0xC2}, {0x253B, 0xC1}, {0x254B, 0xC5}, {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9},
    {0x2570, 0xC0}, {0x25CF, 0x07}, {0x2714, 0xFB},
}};
static_assert(std::is_sorted(kNearShapes.begin(), kNearShapes.end()));
constexpr uint8_t kStandIn = '?';
// libvterm marks the second cell of a double-width character so.
constexpr uint32_t kWideCharacterTail = 0xFFFFFFFF;

// The ANSI and PC orders of red and blue are each other's reverse: bits 0 and 2 trade places.
constexpr int AnsiToPcColor(int ansi) {
  return (ansi & 0b1010) | (ansi & 0b0001) << 2 | (ansi & 0b0100) >> 2;
}

XtermRgb Xterm256Rgb(int index) {
  if (index >= kGreyFirst) {
    int level = kGreyStart + kGreyStep * (index - kGreyFirst);
    return {level, level, level};
  }
  int cube = index - kCubeFirst;
  return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

}  // namespace

int NearestPcColor(uint8_t red, uint8_t green, uint8_t blue) {
  // Weighted for the eye's greater sense of green, so a mid grey is not taken for a colour.
  auto distance = [&](const pc::Rgb& pc) {
    int r = pc.red - red, g = pc.green - green, b = pc.blue - blue;
    return 3 * r * r + 4 * g * g + 2 * b * b;
  };
  auto nearest = std::min_element(
      pc::kPalette.begin(), pc::kPalette.end(),
      [&](const pc::Rgb& a, const pc::Rgb& b) { return distance(a) < distance(b); });
  return static_cast<int>(nearest - pc::kPalette.begin());
}

int PcColorOf(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return kDefaultForeground;
  if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return kDefaultBackground;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    int index = color.indexed.idx;
    if (index < kAnsiColors) return AnsiToPcColor(index);
    XtermRgb rgb = Xterm256Rgb(index);
    return NearestPcColor(static_cast<uint8_t>(rgb.red), static_cast<uint8_t>(rgb.green),
                          static_cast<uint8_t>(rgb.blue));
  }
  return NearestPcColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

uint8_t PcCharacterOf(uint32_t codePoint) {
  if (codePoint == 0 || codePoint == kWideCharacterTail) return ' ';
  if (std::optional<uint8_t> code = pc::UnicodeToCp437(codePoint)) return *code;
  auto near = std::lower_bound(kNearShapes.begin(), kNearShapes.end(), codePoint,
                               [](const auto& shape, uint32_t u) { return shape.first < u; });
  return near != kNearShapes.end() && near->first == codePoint ? near->second : kStandIn;
}

pc::TextCell ToTextCell(const VTermScreenCell& cell) {
  int foreground = PcColorOf(cell.fg);
  int background = PcColorOf(cell.bg);
  // Only the eight colours the PC's driver knew have a bright half for bold to choose.
  bool basicForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ||
                         (VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx < 8);
  if (cell.attrs.bold && basicForeground) {
    foreground += pc::attribute::kFirstBrightColor;
  }
  if (cell.attrs.reverse) std::swap(foreground, background);
  return {PcCharacterOf(cell.chars[0]),
          pc::attribute::Make(foreground, background, cell.attrs.blink)};
}

}  // namespace host
