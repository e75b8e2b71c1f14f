#include "hosts/browser/screen_text.h"

#include <algorithm>

#include "pc/code_page_437.h"

namespace host {

namespace {

// What a reader would hear as noise: frames, shadows and bars of box-drawing characters and
// blocks, read out one by one by name. On the PC's screen 0 and 255 are blanks as the space is.
bool Blank(uint8_t code) {
  const char32_t shown = pc::Cp437ToUnicode(code);
  return code == ' ' || code == 0 || code == 255 || (shown >= 0x2500 && shown <= 0x259F);
}

}  // namespace

std::string ScreenText(std::span<const pc::TextCell> cells, int columns) {
  std::string text;
  if (columns <= 0) return text;
  for (size_t rowStart = 0; rowStart < cells.size(); rowStart += static_cast<size_t>(columns)) {
    const std::span<const pc::TextCell> row =
        cells.subspan(rowStart, std::min(static_cast<size_t>(columns), cells.size() - rowStart));
    size_t used = row.size();
    while (used > 0 && Blank(row[used - 1].character)) --used;
    for (size_t i = 0; i < used; ++i) {
      if (Blank(row[i].character)) {
        text += ' ';
      } else {
        pc::AppendCp437AsUtf8(text, row[i].character);
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace host
