#include "hosts/terminal/terminal_bytes.h"

#include <algorithm>
#include <charconv>

#include "hosts/terminal/terminal_palette.h"
#include "pc/code_page_437.h"
#include "pc/text_cell.h"

namespace host {

namespace {

constexpr int kFirstBrightColor = pc::attribute::kFirstBrightColor;

constexpr int kSgrBold = 1;
constexpr int kSgrBlink = 5;
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr int kSgrExtendedForeground = 38;
constexpr int kSgrExtendedBackground = 48;
constexpr int kSgrRgbFollows = 2;      // after 38 or 48: red, green and blue follow
constexpr int kSgrPaletteFollows = 5;  // after 38 or 48: an entry of the 256-colour palette

void AppendNumber(std::string& out, int number) {
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

void AppendParameter(std::string& out, int parameter) {
  out.push_back(';');
  AppendNumber(out, parameter);
}

// Red, green and blue, as the parameters after 38;2 or 48;2.
void AppendRgb(std::string& out, Rgb color) {
  AppendParameter(out, color.red);
  AppendParameter(out, color.green);
  AppendParameter(out, color.blue);
}

// One writer per colour depth, each naming both colours: a new depth is one more writer here and
// one more case in AppendColors.

// The PC's own palette, exactly. The background takes an SGR of its own: with both colours one
// would hold eleven parameters or more, and some terminals (mlterm) keep only the first ten.
void AppendTrueColors(std::string& out, int foreground, int background) {
  AppendParameter(out, kSgrExtendedForeground);
  AppendParameter(out, kSgrRgbFollows);
  AppendRgb(out, PcColorRgb(foreground));
  // No ';' after the new SGR's start: an empty first parameter would mean 0, the reset.
  out += "m\x1b[";
  AppendNumber(out, kSgrExtendedBackground);
  AppendParameter(out, kSgrRgbFollows);
  AppendRgb(out, PcColorRgb(background));
}

// The nearest entries of the 256-colour palette.
void Append256Colors(std::string& out, int foreground, int background) {
  AppendParameter(out, kSgrExtendedForeground);
  AppendParameter(out, kSgrPaletteFollows);
  AppendParameter(out, PcColorTo256(foreground));
  AppendParameter(out, kSgrExtendedBackground);
  AppendParameter(out, kSgrPaletteFollows);
  AppendParameter(out, PcColorTo256(background));
}

// The terminal's ANSI colour that stands for each PC colour, the bright ones from 90 and 100.
void AppendAnsi16Colors(std::string& out, int foreground, int background) {
  const int ansiForeground = PcColorToAnsi(foreground);
  const int ansiBackground = PcColorToAnsi(background);
  AppendParameter(out,
                  (ansiForeground >= kFirstBrightColor ? kSgrBrightForeground : kSgrForeground) +
                      ansiForeground % kFirstBrightColor);
  AppendParameter(out,
                  (ansiBackground >= kFirstBrightColor ? kSgrBrightBackground : kSgrBackground) +
                      ansiBackground % kFirstBrightColor);
}

// Only the eight base colours: a bright foreground is its base colour in bold (set before, see
// AppendColors), and a bright background shows dark.
void AppendAnsi8Colors(std::string& out, int foreground, int background) {
  AppendParameter(out, kSgrForeground + PcColorToAnsi(foreground) % kFirstBrightColor);
  AppendParameter(out, kSgrBackground + PcColorToAnsi(background) % kFirstBrightColor);
}

}  // namespace

void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

void AppendColors(std::string& out, int foreground, int background, ColorDepth depth, bool blink) {
  out += "\x1b[0";
  const bool brightForeground = PcColorToAnsi(foreground) >= kFirstBrightColor;
  if (depth == ColorDepth::kAnsi8 && brightForeground) AppendParameter(out, kSgrBold);
  if (blink) AppendParameter(out, kSgrBlink);
  switch (depth) {
    case ColorDepth::kTrueColor:
      AppendTrueColors(out, foreground, background);
      break;
    case ColorDepth::kAnsi256:
      Append256Colors(out, foreground, background);
      break;
    case ColorDepth::kAnsi16:
      AppendAnsi16Colors(out, foreground, background);
      break;
    case ColorDepth::kAnsi8:
      AppendAnsi8Colors(out, foreground, background);
      break;
  }
  out.push_back('m');
}

void AppendColorChange(std::string& out, int foreground, int background, ColorDepth depth) {
  auto one = [&](int color, int extended, int base, int bright) {
    out += "\x1b[";
    switch (depth) {
      case ColorDepth::kTrueColor:
        AppendNumber(out, extended);
        AppendParameter(out, kSgrRgbFollows);
        AppendRgb(out, PcColorRgb(color));
        break;
      case ColorDepth::kAnsi256:
        AppendNumber(out, extended);
        AppendParameter(out, kSgrPaletteFollows);
        AppendParameter(out, PcColorTo256(color));
        break;
      case ColorDepth::kAnsi16:
      case ColorDepth::kAnsi8: {
        const int ansi = PcColorToAnsi(color);
        AppendNumber(out, (ansi >= kFirstBrightColor ? bright : base) + ansi % kFirstBrightColor);
        break;
      }
    }
    out.push_back('m');
  };
  if (foreground != kKeepColor) {
    one(foreground, kSgrExtendedForeground, kSgrForeground, kSgrBrightForeground);
  }
  if (background != kKeepColor) {
    one(background, kSgrExtendedBackground, kSgrBackground, kSgrBrightBackground);
  }
}

namespace {

int Digits(int number) {
  int digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// A relative move: its count left out where it is 1, the default.
void AppendCursorStep(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendNumber(out, count);
  out.push_back(final);
}

}  // namespace

int CursorMoveBytes(int row, int column) {
  return 4 + Digits(row) + Digits(column);  // ESC [ row ; column H
}

int CursorStepBytes(int count) {
  return 3 + (count == 1 ? 0 : Digits(count));  // ESC [ count final
}

void AppendCursorForward(std::string& out, int columns) {
  AppendCursorStep(out, columns, 'C');
}

void AppendCursorBack(std::string& out, int columns) {
  AppendCursorStep(out, columns, 'D');
}

void AppendCursorUp(std::string& out, int rows) {
  AppendCursorStep(out, rows, 'A');
}

void AppendCursorDown(std::string& out, int rows) {
  AppendCursorStep(out, rows, 'B');
}

std::string AttributeSgr(uint8_t attribute, ColorDepth depth) {
  std::string sgr;
  AppendColors(sgr, pc::attribute::Foreground(attribute), pc::attribute::Background(attribute),
               depth, pc::attribute::Blinks(attribute));
  return sgr;
}

void AppendGlyph(std::string& out, uint8_t code, bool utf8) {
  if (utf8) {
    pc::AppendCp437AsUtf8(out, code);
  } else {
    out.push_back(pc::Cp437ToAscii(code));
  }
}

void AppendClearTerminal(std::string& out) {
  out += kResetColors;
  out += kCursorHome;
  out += "\x1b[2J";
}

void AppendBlackAround(std::string& out, int terminalColumns, int terminalRows, CellBlock inside,
                       ColorDepth depth) {
  const int top = std::clamp(inside.top, 0, terminalRows);
  const int bottom = std::clamp(inside.top + inside.rows, top, terminalRows);
  const int left = std::clamp(inside.left, 0, terminalColumns);
  const int right = std::clamp(inside.left + inside.columns, left, terminalColumns);
  const bool empty = bottom == top || right == left;
  bool colorsSet = false;
  auto blanks = [&](int row, int from, int to) {
    if (to <= from) return;
    if (!colorsSet) AppendColors(out, 0, 0, depth);
    colorsSet = true;
    AppendCursorMove(out, row + 1, from + 1);
    out.append(static_cast<size_t>(to - from), ' ');
  };
  for (int row = 0; row < terminalRows; ++row) {
    if (empty || row < top || row >= bottom) {
      blanks(row, 0, terminalColumns);
    } else {
      blanks(row, 0, left);
      blanks(row, right, terminalColumns);
    }
  }
}

void AppendBlackScreen(std::string& out, int terminalColumns, int terminalRows, CellBlock inside,
                       const TerminalCapabilities& capabilities) {
  if (capabilities.erasesInBackground) {
    AppendColors(out, 0, 0, capabilities.colorDepth);
    out += kCursorHome;
    out += "\x1b[2J";
    return;
  }
  AppendClearTerminal(out);
  AppendBlackAround(out, terminalColumns, terminalRows, inside, capabilities.colorDepth);
}

}  // namespace host
