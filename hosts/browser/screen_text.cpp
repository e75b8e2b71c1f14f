/*
 * Turns a text screen's cells, given row after row in one span, into lines of UTF-8 for a screen
 * reader. Each row is cut from the span, its last character that is not blank is found, and the
 * text up to there is written. One blank test decides the trimming, the spaces within a line and
 * the place of the mark, so a change to it moves all three.
 */
#include "hosts/browser/screen_text.h"

#include <algorithm>
#include <string_view>

#include "pc/code_page_437.h"

namespace host {

namespace {

constexpr std::string_view kSelected = " (selected)";

bool Blank(uint8_t code) {
  return IsBlankOnScreen(code);
}

}  // namespace

bool IsBlankOnScreen(uint8_t code) {
  const char32_t shown = pc::Cp437ToUnicode(code);
  return code == ' ' || code == 0 || code == 255 || (shown >= 0x2500 && shown <= 0x259F);
}

std::string ScreenText(std::span<const pc::TextCell> cells, int columns,
                       std::optional<TextRun> marked) {
  std::string text;
  if (columns <= 0) return text;
  for (size_t rowStart = 0; rowStart < cells.size(); rowStart += static_cast<size_t>(columns)) {
    const std::span<const pc::TextCell> row =
        cells.subspan(rowStart, std::min(static_cast<size_t>(columns), cells.size() - rowStart));
    const int rowNumber = static_cast<int>(rowStart / static_cast<size_t>(columns));
    // The mark goes after the highlight's last character.
    size_t markAfter = 0;
    if (marked && marked->row == rowNumber) {
      // For a run [2, 8) holding "File" and two blanks this goes from 8 down to 6, so the mark
      // follows column 5.
      markAfter = std::min(static_cast<size_t>(std::max(marked->end, 0)), row.size());
      while (markAfter > static_cast<size_t>(std::max(marked->first, 0)) &&
             Blank(row[markAfter - 1].character)) {
        --markAfter;
      }
    }
    size_t used = row.size();
    while (used > 0 && Blank(row[used - 1].character)) --used;
    for (size_t i = 0; i < used; ++i) {
      if (Blank(row[i].character)) {
        text += ' ';
      } else {
        pc::AppendCp437AsUtf8(text, row[i].character);
      }
      if (markAfter > 0 && i + 1 == markAfter) text += kSelected;
    }
    text += '\n';
  }
  return text;
}

}  // namespace host
