/*
 * Turns one libvterm cell into the character and attribute that a PC text screen holds for it.
 * ToTextCell maps both colours through PcColorOf, applies bold and then reverse, and takes the
 * character from PcCharacterOf. Both lookups end in a fallback, the nearest colour or '?', so a
 * cell the PC cannot show exactly still gets a form. No state is kept between calls.
 */
#include "hosts/desktop/child_cell.h"

#include <algorithm>
#include <array>
#include <utility>

#include "hosts/common/xterm_colors.h"
#include "pc/code_page_437.h"
#include "pc/palette.h"

namespace host {

namespace {

constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

// The PC colour of each of xterm's 256, worked out once.
constexpr std::array<uint8_t, xterm::kColors> kPcColorOfEntry = [] {
  std::array<uint8_t, xterm::kColors> table{};
  for (int entry = 0; entry < xterm::kColors; ++entry) {
    table[entry] = static_cast<uint8_t>(xterm::PcColorOfEntry(entry));
  }
  return table;
}();

// Shapes the code page lacks, drawn with the nearest it has.
constexpr std::array<std::pair<uint32_t, uint8_t>, 27> kNearShapes = {{
    {0x2013, '-'},  {0x2014, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},  {0x201C, '"'},
    {0x201D, '"'},  {0x201E, '"'},  {0x2026, '.'},  {0x2212, '-'},  {0x2501, 0xC4}, {0x2503, 0xB3},
    {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9}, {0x2523, 0xC3}, {0x252B, 0xB4},
    {0x2533, 0xC2}, {0x253B, 0xC1}, {0x254B, 0xC5}, {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9},
    {0x2570, 0xC0}, {0x25CF, 0x07}, {0x2714, 0xFB},
}};
// PcCharacterOf finds a shape here by binary search, so a new one must go in at its place in code
// point order.
static_assert(std::is_sorted(kNearShapes.begin(), kNearShapes.end()));
constexpr uint8_t kStandIn = '?';
// libvterm marks the second cell of a double-width character so.
constexpr uint32_t kWideCharacterTail = 0xFFFFFFFF;

}  // namespace

int PcColorOf(const VTermColor& color) {
  // The defaults are tested first because a default colour also carries an indexed or RGB value,
  // which the later tests would take for a chosen colour.
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return kDefaultForeground;
  if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return kDefaultBackground;
  if (VTERM_COLOR_IS_INDEXED(&color)) return kPcColorOfEntry[color.indexed.idx];
  return xterm::NearestPcColor({color.rgb.red, color.rgb.green, color.rgb.blue});
}

uint8_t PcCharacterOf(uint32_t codePoint) {
  if (codePoint == 0 || codePoint == kWideCharacterTail) return ' ';
  if (std::optional<uint8_t> code = pc::UnicodeToCp437(codePoint)) return *code;
  auto near = std::lower_bound(kNearShapes.begin(), kNearShapes.end(), codePoint,
                               [](const auto& shape, uint32_t u) { return shape.first < u; });
  // The search stops at the first entry not below the code point, which may be another shape:
  // 0x2015 would land on 0x2018, so only an exact match counts.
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
  // Only the base character is used; combining marks that follow it in chars are dropped.
  return {PcCharacterOf(cell.chars[0]),
          pc::attribute::Make(foreground, background, cell.attrs.blink)};
}

}  // namespace host
