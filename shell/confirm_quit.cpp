/*
 * Asks whether to quit and acts on the answer. ConfirmQuit draws the box once, then polls for
 * keys, and an arrow key has the two choices repainted. Enter on "<Y>" goes into Farewell, which
 * does not return; Enter on "<N>" and Esc clear the screen and return, so the caller has to draw
 * its own screen again. Typing Y or N does nothing.
 */
#include "shell/confirm_quit.h"

#include <string_view>

#include "pc/bios_key.h"
#include "pc/colors.h"
#include "pc/issue_files.h"
#include "shell/key_character.h"
#include "window/draw_window.h"

namespace shell {

namespace {

constexpr std::string_view kTitle = "Quit";
constexpr std::string_view kQuestion = "Are you sure you want to quit?";
constexpr std::string_view kChoices = "<Y>      <N>";
// The two halves joined equal kChoices: nine cells from column 34 put "<N>" at column 43, where
// DrawBox first printed it.
constexpr std::string_view kYesHalf = "<Y>      ";
constexpr std::string_view kNoHalf = "<N>";
constexpr std::string_view kFarewellBanner = "-=\xF0<QPL1>\xF0=-";

constexpr int16_t kChoiceRow = 13;
constexpr int16_t kChoiceColumn = 34;

enum Choice : int16_t { kYes = 1, kNo = 2 };

void DrawBox(console::Console& console) {
  int16_t shadowMode = window::shadow_mode::kNone;
  window::DrawWindow(console, /*topRow=*/7, /*leftColumn=*/6, /*height=*/12, /*width=*/68,
                     /*foreground=*/pc::kLightGray, /*background=*/pc::kBrown,
                     window::frame_style::kSolidBlock, shadowMode, kTitle,
                     window::title_position::kTopBetweenPieces);
  console.SetColor(pc::kLightGray, pc::kBrown);
  // The question's 30 characters are centred: 41 - 15 = 26.
  console.LocateCursor(11, 26);
  console.PrintText(kQuestion, true);
  console.LocateCursor(kChoiceRow, kChoiceColumn);
  console.PrintText(kChoices, true);
}

// The first half is printed without a new line, so the second goes on in the same row.
void DrawHighlight(console::Console& console, int16_t choice) {
  console.LocateCursor(kChoiceRow, kChoiceColumn);
  if (choice == kYes) {
    console.SetColor(pc::kWhite, pc::kBrown);
    console.PrintText(kYesHalf, false);
    console.SetColor(pc::kLightGray, pc::kBrown);
    console.PrintText(kNoHalf, true);
  } else {
    console.SetColor(pc::kLightGray, pc::kBrown);
    console.PrintText(kYesHalf, false);
    console.SetColor(pc::kWhite, pc::kBrown);
    console.PrintText(kNoHalf, true);
    // Both halves are already printed, so this only sets the colours in effect when ConfirmQuit
    // next clears the screen.
    console.SetColor(pc::kLightGray, pc::kRed);
  }
}

}  // namespace

[[noreturn]] void Farewell(console::Console& console) {
  // The rename goes first: when it fails, the program ends in an error report instead of the
  // farewell.
  console.RenameFile(pc::kReaderAtWork, pc::kReaderAtRest);
  console.SetColor(pc::kLightGray, pc::kBlack);
  console.ClearScreen();
  console.SetColor(pc::kYellow + pc::kBlinking);
  console.PrintText(kFarewellBanner, true);
  console.SetColor(pc::kLightGray);
  console.EndProgram();
}

void ConfirmQuit(console::Console& console) {
  DrawBox(console);
  int16_t choice = kYes;
  // Starts at 1 so that the first pass highlights "<Y>".
  int16_t redraw = 1;
  // The loop never waits: a key already waiting is handled in the first pass.
  while (true) {
    const uint8_t keyCharacter = KeyCharacter(console.ReadKey());
    if (keyCharacter == pc::scan::kRight) {
      redraw = 1;
      // The choice stops at either end instead of wrapping round.
      if (choice == kYes) choice = kNo;
    }
    if (keyCharacter == pc::scan::kLeft) {
      redraw = 1;
      if (choice == kNo) choice = kYes;
    }
    if (keyCharacter == pc::key::kEnter) {
      if (choice == kYes) Farewell(console);
      console.ClearScreen();
      return;
    }
    if (keyCharacter == pc::key::kEsc) {
      console.ClearScreen();
      return;
    }
    if (redraw == 1) DrawHighlight(console, choice);
    redraw = 0;
  }
}

}  // namespace shell
