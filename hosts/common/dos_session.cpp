/*
 * Runs a prompt loop on the console's display. RunDosSession writes the prompt, ReadPromptLine
 * turns keys into a line while echoing them, and the line goes to the caller's `runLine`, whose
 * answer ends the loop or starts another round. The typed text lives twice, in `line` and on the
 * screen, so every edit has to change both.
 */
#include "hosts/common/dos_session.h"

#include "hosts/common/dos_files.h"
#include "pc/bios_key.h"
#include "pc/dos_services.h"

namespace host {

namespace {

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kFirstPrintable = 32;

// The display adapter's cursor shows for the session's life, and its state before comes back
// however the session ends.
class CursorShown {
 public:
  // The visibility is read before the constructor's body changes it, so the destructor has the
  // earlier state to put back.
  explicit CursorShown(pc::DisplayAdapter& display)
      : display_(display), before_(display.cursorVisible()) {
    display_.SetCursorVisible(true);
  }
  ~CursorShown() { display_.SetCursorVisible(before_); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  pc::DisplayAdapter& display_;
  bool before_;
};

std::string Prompt() {
  return std::string(kSessionDirectory) + ">";
}

// An empty string means no key yet and is asked for again. Two bytes are an extended key with its
// code in the second; otherwise the first byte is the character.
pc::BiosKey WaitForKey(console::Console& console) {
  for (;;) {
    const std::string key = console.ReadKey();
    if (key.empty()) continue;
    if (key.size() == 2) return pc::BiosKey::Extended(static_cast<uint8_t>(key[1]));
    return pc::BiosKey::Char(static_cast<uint8_t>(key[0]));
  }
}

// Takes back the last character echoed: the cell before the cursor, on the row above when the
// cursor stands at a row's start (a line longer than a row wraps).
void EraseBack(pc::DisplayAdapter& display, uint8_t attribute) {
  // Columns count from 1. With 80 columns, a cursor at row 5, column 1 gives column 0, so the cell
  // blanked is row 4, column 80. At row 1 there is no row above and nothing is erased.
  int row = display.cursorRow();
  int column = display.cursorColumn() - 1;
  if (column < 1) {
    if (row == 1) return;
    --row;
    column = display.textColumns();
  }
  display.Cell(row, column) = {' ', attribute};
  display.SetCursor(row, column);
}

}  // namespace

std::optional<std::string> ReadPromptLine(console::Console& console) {
  pc::DisplayAdapter& display = console.display();
  const uint8_t attribute = console.CurrentAttribute();
  Teletype out(display, attribute);
  std::string line;
  for (;;) {
    const pc::BiosKey key = WaitForKey(console);
    if (key.IsExtended()) continue;
    switch (key.character) {
      case pc::key::kEnter:
        out.NewLine();
        return line;
      case pc::key::kBackspace:
        if (!line.empty()) {
          line.pop_back();
          EraseBack(display, attribute);
        }
        break;
      case pc::key::kEsc:
        for (; !line.empty(); line.pop_back()) EraseBack(display, attribute);
        break;
      case kCtrlC:
        out.Write("^C");
        out.NewLine();
        return std::nullopt;
      default:
        // A refused character is neither stored nor echoed, which keeps Backspace and Esc erasing
        // one cell for each byte held.
        if (key.character >= kFirstPrintable && line.size() < pc::kLongestCommandLine) {
          line.push_back(static_cast<char>(key.character));
          out.Put(key.character);
        }
        break;
    }
  }
}

void RunDosSession(console::Console& console, std::string_view version,
                   const std::function<SessionStep(std::string_view line)>& runLine) {
  CursorShown cursor(console.display());
  {
    Teletype out(console.display(), console.CurrentAttribute());
    out.Line(version);
    out.Line("Type EXIT to return to the issue.");
    out.NewLine();
  }
  for (;;) {
    // Made anew each round, so the prompt takes the attribute current after the last command.
    Teletype(console.display(), console.CurrentAttribute()).Write(Prompt());
    const std::optional<std::string> line = ReadPromptLine(console);
    // Only a line dropped with Ctrl+C is skipped here; an empty line still reaches `runLine`.
    if (!line) continue;
    if (runLine(*line) == SessionStep::kExit) return;
  }
}

}  // namespace host
