/*
 * Draws an alert box in the middle of the text screen and holds it there until a key arrives. The
 * lines are first wrapped and cut to what the box can hold; the box's size then follows from the
 * result, and every position inside it is counted from its top left corner. Nothing is restored
 * afterwards, so the box stays until the caller draws or clears.
 */
#include "companions/reader/message_box.h"

#include <algorithm>

#include "companions/reader/text_layout.h"
#include "pc/code_page_437.h"
#include "pc/colors.h"
#include "pc/text_cell.h"
#include "window/draw_window.h"
#include "window/write_direct.h"

namespace reader {

namespace {

constexpr int kWidestText = 64;
constexpr int kSideRoom = 3;        // on each side of the text: the frame and two blanks
constexpr int kRowsAroundText = 5;  // frame, blank, ..., blank, prompt, frame
constexpr int kMostTextRows = pc::kTextRows - kRowsAroundText;
constexpr int16_t kForeground =
    pc::kWhite;  // bright white on red: an alert, whatever the colours
constexpr int16_t kBackground = pc::kRed;
constexpr std::string_view kTitle = "Reader";
constexpr std::string_view kPrompt = "Press any key";

std::vector<std::string> WrappedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::u32string characters;
    // The cast keeps codes above 127 from turning negative where char is signed.
    for (char code : line) characters.push_back(pc::Cp437ToUnicode(static_cast<uint8_t>(code)));
    for (const std::u32string& row : WrapLine(characters, kWidestText)) {
      rows.push_back(ToScreenCodes(row));
    }
  }
  // Rows past the limit are dropped without a sign, so the frame and prompt still fit on the
  // screen.
  if (rows.size() > static_cast<size_t>(kMostTextRows)) rows.resize(kMostTextRows);
  return rows;
}

}  // namespace

void ShowMessage(console::Console& console, const std::vector<std::string>& lines) {
  const std::vector<std::string> rows = WrappedLines(lines);
  // Starting from the prompt's 13 characters keeps the width at 19 or more, so the unsigned
  // subtraction that centres the prompt cannot wrap.
  size_t widest = kPrompt.size();
  for (const std::string& row : rows) widest = std::max(widest, row.size());

  const auto width = static_cast<int16_t>(widest + 2 * kSideRoom);
  const auto height = static_cast<int16_t>(rows.size() + kRowsAroundText);
  // Rows count from 1. On a 25-row screen, 3 text rows give height 8 and top 9: text on 11 to 13,
  // prompt on 15, frame ending on 16.
  const auto top = static_cast<int16_t>((pc::kTextRows - height) / 2 + 1);
  const auto left = static_cast<int16_t>((pc::kTextColumns - width) / 2 + 1);

  console.SetColor(pc::kLightGray, pc::kBlack);
  console.ClearScreen();
  int16_t shadowMode = window::shadow_mode::kNone;
  window::DrawWindow(console, top, left, height, width, kForeground, kBackground,
                     window::frame_style::kDoubleLine, shadowMode, kTitle,
                     window::title_position::kTopBetweenPieces);
  const int16_t attribute = pc::attribute::Make(kForeground, kBackground);
  for (size_t index = 0; index < rows.size(); ++index) {
    window::WriteDirect(console.display(), rows[index], static_cast<int16_t>(top + 2 + index),
                        static_cast<int16_t>(left + kSideRoom), attribute);
  }
  const auto promptColumn = static_cast<int16_t>(left + (width - kPrompt.size()) / 2);
  window::WriteDirect(console.display(), kPrompt, static_cast<int16_t>(top + height - 2),
                      promptColumn, attribute);

  // An empty result means no key yet, so the box stays up.
  while (console.ReadKey().empty()) {
  }
}

}  // namespace reader
