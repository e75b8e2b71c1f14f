#pragma once

#include <optional>
#include <span>

#include "pc/text_cell.h"

namespace host {

// Which part of the PC's text screen the terminal shows, and where: screen rows top .. top + rows
// - 1 and columns left .. left + columns - 1 (from 0) of a screen of screenColumns x screenRows
// cells, row-major, with its first cell in the terminal's row terminalTop and column terminalLeft
// (from 0).
struct ScreenView {
  int screenColumns = pc::kTextColumns;
  int screenRows = pc::kTextRows;
  int top = 0;
  int left = 0;
  int rows = pc::kTextRows;
  int columns = pc::kTextColumns;
  int terminalTop = 0;
  int terminalLeft = 0;
  friend constexpr bool operator==(const ScreenView&, const ScreenView&) = default;
};

struct ViewSize {
  int columns = 0;
  int rows = 0;
  friend constexpr bool operator==(ViewSize, ViewSize) = default;
};

// The view of the screen that fits a terminal of `terminal` cells: the whole screen where it fits,
// else the screen less rows and columns that hold nothing but the same blank cell all along, rows
// from the bottom and the top in turn (bottom first), columns from the right and the left in turn
// (right first). The view stands in the middle of the terminal, as a PC's picture in the middle of
// its monitor (an odd cell to spare goes below and to the right). Nothing when what the screen
// holds does not fit.
std::optional<ScreenView> FitView(std::span<const pc::TextCell> cells, ViewSize screen,
                                  ViewSize terminal);

// The smallest terminal the screen fits as it stands.
ViewSize NeededSize(std::span<const pc::TextCell> cells, ViewSize screen);

// Whether a row or column the view leaves out holds anything now: the screen has changed so
// much since the view was chosen that it needs choosing again.
bool HidesContent(std::span<const pc::TextCell> cells, const ScreenView& view);

}  // namespace host
