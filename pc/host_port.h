#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "pc/keyboard_buffer.h"
#include "pc/text_cell.h"

namespace pc {

// A text grid's size in cells.
struct TextArea {
  int columns = kTextColumns;
  int rows = kTextRows;
  friend constexpr bool operator==(TextArea, TextArea) = default;
};

// The part of `grid` that `cellCount` cells fill: at least one column, and only whole rows the
// cells hold, so a short or empty span draws what it has and never reads past its end.
constexpr TextArea DrawnGrid(TextArea grid, size_t cellCount) {
  const int columns = std::max(1, grid.columns);
  const size_t wholeRows = cellCount / static_cast<size_t>(columns);
  const int rows =
      grid.rows <= 0 ? 0 : static_cast<int>(std::min(wholeRows, static_cast<size_t>(grid.rows)));
  return {.columns = columns, .rows = rows};
}

// What the PC asks of the host that shows it to a person (or to a test).
class HostPort {
 public:
  virtual ~HostPort() = default;

  // The program polled an empty keyboard buffer: bring the picture up to date, rest the processor
  // for a short slice or until input arrives, and put what was typed into `keyboard`.
  virtual void Idle(KeyboardBuffer& keyboard) = 0;

  // Whether the error report goes on the screen with its key wait: only when both standard
  // input and output are the terminal the person looks at.
  virtual bool ReportsOnScreen() const = 0;

  // A short wait with the picture up to date, such as the pause before the error report's key wait.
  virtual void Pause(std::chrono::milliseconds duration) = 0;

  // The error report `report` (as it is written out afterwards) is on the screen and its key wait
  // begins: a host that may have to end without unwinding, such as when its display is lost,
  // keeps it to write it out then.
  virtual void ShowingReport(const std::string& /*report*/) {}

  // Seconds since local midnight, by the host's clock.
  virtual double SecondsSinceMidnight() const = 0;

  // The text grid the person's screen has room for now (a terminal's size), for a program that
  // lays its page out to the screen it is shown on; a host that shows only the PC's own screen
  // offers its 80 x 25.
  virtual TextArea RoomForText() { return {}; }
};

}  // namespace pc
