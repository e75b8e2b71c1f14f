#pragma once

#include <termios.h>

#include <string>

namespace testing_terminal {

// The modes a program's output leaves a terminal in, followed through the bytes it wrote: what a
// terminal would be showing once they all arrived.
struct TerminalModes {
  bool alternateScreen = false;
  bool cursorShown = true;
  bool mouseReports = false;  // any of 1000, 1002, 1003
  bool sgrMouse = false;      // 1006
  bool applicationKeypad = false;
  bool applicationCursorKeys = false;
  bool bracketedPaste = false;
  bool autowrap = true;
};
TerminalModes FollowModes(const std::string& output, TerminalModes start = {});
// The text (control sequences left out) that `output` writes while the main screen shows, for a
// program that starts there.
std::string TextOnMainScreen(const std::string& output);

// Whether two sets of terminal modes are the same in all that a program may change.
bool SameModes(const termios& a, const termios& b);

}  // namespace testing_terminal
