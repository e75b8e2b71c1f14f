/*
 * Carries out the program's console services on the platform's display, keyboard, DOS, random and
 * host objects. Text goes from PrintText through Put, which writes one cell at the cursor in the
 * current colours and calls NewLine when a row is full. The cursor lives in the display adapter,
 * while the colours are the console's own state, shared by printing, scrolling and clearing.
 * Services that detect an error hand it to Fail, which reports it and leaves by an exception, so
 * the code after a failed check does not run.
 */
#include "console/console.h"

#include <chrono>
#include <cmath>

#include "console/error_report.h"
#include "pc/program_end.h"
#include "pc/text_cell.h"

namespace console {

namespace {

constexpr int16_t kHighestForeground = 31;
constexpr int16_t kHighestBackground = 15;
constexpr int16_t kBlinkingForegrounds = 16;
// Keys pressed while the failure happened are not taken as the answer to the report.
constexpr std::chrono::milliseconds kPauseBeforeKeyWait{300};

// The scroll region is every row but the last.
int ScrollRegionBottom(const pc::DisplayAdapter& display) {
  return display.textRows() - 1;
}

// The report as printed again once the host has given the terminal back, on lines of its own.
std::string Report(const std::string& line) {
  return "\n" + line + "\n";
}

}  // namespace

void Console::SetColor(std::optional<int16_t> foreground, std::optional<int16_t> background,
                       Where where) {
  // Both values are checked before either is stored, so a refused call leaves the colours
  // unchanged and the error report is printed in the earlier ones. An absent value keeps the
  // current colour.
  if (foreground && (*foreground < 0 || *foreground > kHighestForeground)) {
    Fail(pc::DosError::kIllegalFunctionCall, where);
  }
  if (background && (*background < 0 || *background > kHighestBackground)) {
    Fail(pc::DosError::kIllegalFunctionCall, where);
  }
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
}

uint8_t Console::CurrentAttribute() const {
  // A foreground of 16-31 is the one 16 lower, blinking; a background of 8-15 counts by its low
  // three bits.
  return pc::attribute::Make(foreground_, background_, foreground_ >= kBlinkingForegrounds);
}

void Console::LocateCursor(int16_t row, int16_t column, Where where) {
  pc::DisplayAdapter& screen = display();
  if (row < 1 || row > screen.textRows() || column < 1 || column > screen.textColumns()) {
    Fail(pc::DosError::kIllegalFunctionCall, where);
  }
  screen.SetCursor(row, column);
}

void Console::PrintText(std::string_view text, bool newLine) {
  // Each byte becomes a cell as it is; control codes such as a line feed are not acted on here.
  for (char character : text) Put(static_cast<uint8_t>(character));
  if (newLine) NewLine();
}

void Console::Put(uint8_t character) {
  pc::DisplayAdapter& screen = display();
  // A character that would pass the last column first takes a new line.
  if (screen.cursorColumn() > screen.textColumns()) NewLine();
  screen.Cell(screen.cursorRow(), screen.cursorColumn()) = {character, CurrentAttribute()};
  // After the last column the cursor rests one past the edge, at 81 on an 80-column screen. The
  // wrap waits for the next character, so a full row followed by a new line leaves no blank row.
  screen.SetCursor(screen.cursorRow(), screen.cursorColumn() + 1);
}

void Console::NewLine() {
  pc::DisplayAdapter& screen = display();
  const int bottom = ScrollRegionBottom(screen);
  // With 25 rows the bottom is 24: from row 24 or row 25 the region scrolls and the cursor ends on
  // row 24.
  if (screen.cursorRow() >= bottom) {
    // The last row never scrolls: a new line taken there scrolls the region above it.
    screen.ScrollUp(1, bottom, {' ', CurrentAttribute()});
    screen.SetCursor(bottom, 1);
  } else {
    screen.SetCursor(screen.cursorRow() + 1, 1);
  }
}

void Console::ClearScreen() {
  pc::DisplayAdapter& screen = display();
  screen.FillRows(1, screen.textRows(), {' ', CurrentAttribute()});
  screen.SetCursor(1, 1);
}

std::string Console::ReadKey() {
  pc::KeyboardBuffer& keyboard = platform_.pc.keyboard;
  // The host gets one turn when no key is waiting; if the buffer is still empty afterwards, the
  // result is "" and the caller must ask again.
  if (keyboard.Empty()) platform_.host.Idle(keyboard);
  std::optional<pc::BiosKey> key = keyboard.Take();
  if (!key) return "";
  if (key->IsExtended()) return std::string{'\0', static_cast<char>(key->scanCode)};
  return std::string(1, static_cast<char>(key->character));
}

int16_t Console::ReadCellAttribute(int16_t row, int16_t column, Where where) {
  pc::DisplayAdapter& screen = display();
  if (row < 1 || row > screen.textRows() || column < 1 || column > screen.textColumns()) {
    Fail(pc::DosError::kIllegalFunctionCall, where);
  }
  return screen.Cell(row, column).attribute;
}

void Console::RunCommand(std::string_view line, Where where) {
  if (line.size() > pc::kLongestCommandLine) Fail(pc::DosError::kIllegalFunctionCall, where);
  pc::DosError error = platform_.dos.RunCommandLine(line);
  if (error != pc::DosError::kNone) Fail(error, where);
}

void Console::RenameFile(std::string_view oldName, std::string_view newName, Where where) {
  pc::DosError error = platform_.dos.RenameFile(oldName, newName);
  if (error != pc::DosError::kNone) Fail(error, where);
}

void Console::EndProgram() {
  throw pc::ProgramEnd{};
}

void Console::SeedRandom(double seed) {
  platform_.random.Seed(seed);
}

float Console::RandomUnit() {
  return platform_.random.Next();
}

float Console::TimeOfDay() {
  // Time is cut down to whole hundredths, not rounded: 12.349 becomes 12.34. The arithmetic stays
  // in double until the result is narrowed.
  double hundredths = std::floor(platform_.host.SecondsSinceMidnight() * 100.0);
  return static_cast<float>(hundredths / 100.0);
}

// Does not return: it ends in ProgramEnd carrying the report, or in ProgramInterrupted if the wait
// for a key is broken off.
void Console::Fail(pc::DosError error, Where where) {
  const std::string line = ErrorReportLine(pc::DosErrorMessage(error), where);
  const std::string report = Report(line);
  if (platform_.host.ReportsOnScreen()) {
    PrintText("", true);
    PrintText(line, true);
    PrintText("", true);
    PrintText(kHitAnyKey, false);
    platform_.host.ShowingReport(report);
    try {
      platform_.host.Pause(kPauseBeforeKeyWait);
      // Clearing comes after the pause so that keys arriving during it are dropped as well.
      platform_.pc.keyboard.Clear();
      while (ReadKey().empty()) {
      }
    } catch (pc::ProgramInterrupted& interrupted) {
      // The exception is caught by reference and rethrown as the same object, so the report added
      // here travels on with it.
      interrupted.report = report;
      throw;
    }
    PrintText("", true);
  }
  throw pc::ProgramEnd{report};
}

}  // namespace console
