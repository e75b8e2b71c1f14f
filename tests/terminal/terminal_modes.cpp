/*
 * Reads the bytes a program wrote to a terminal and works out the modes they leave set and the
 * text they put on the main screen. FollowModes finds private mode sequences and has
 * SetPrivateMode flip the matching flags. TextOnMainScreen carries one TerminalModes through
 * FollowModes from sequence to sequence, so it knows when the alternate screen is up. SameModes
 * stands apart and compares termios settings.
 */
#include "tests/terminal/terminal_modes.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace testing_terminal {

namespace {

void SetPrivateMode(TerminalModes& modes, int mode, bool on) {
  switch (mode) {
    case 1:
      modes.applicationCursorKeys = on;
      break;
    case 7:
      modes.autowrap = on;
      break;
    case 25:
      modes.cursorShown = on;
      break;
    case 47:
    case 1047:
    case 1049:
      modes.alternateScreen = on;
      break;
    case 1000:
    case 1002:
    case 1003:
      modes.mouseReports = on;
      break;
    case 1006:
      modes.sgrMouse = on;
      break;
    case 2004:
      modes.bracketedPaste = on;
      break;
    default:
      break;
  }
}

}  // namespace

TerminalModes FollowModes(const std::string& output, TerminalModes modes) {
  for (size_t i = 0; i + 1 < output.size(); ++i) {
    if (output[i] != '\x1b') continue;
    if (output[i + 1] == '=') modes.applicationKeypad = true;
    if (output[i + 1] == '>') modes.applicationKeypad = false;
    if (output[i + 1] != '[' || i + 2 >= output.size() || output[i + 2] != '?') continue;
    size_t j = i + 3;
    // The first 0 gives back() a number to build on, and an omitted number stays 0, which sets
    // nothing. ESC [ ? 1049 ; 25 h yields {1049, 25}, and both are switched on.
    std::vector<int> numbers{0};
    while (j < output.size() &&
           (std::isdigit(static_cast<unsigned char>(output[j])) || output[j] == ';')) {
      if (output[j] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (output[j] - '0');
      }
      ++j;
    }
    // A sequence cut short by the end of the output, or ending in another letter, changes nothing.
    if (j < output.size() && (output[j] == 'h' || output[j] == 'l')) {
      for (int mode : numbers) SetPrivateMode(modes, mode, output[j] == 'h');
    }
  }
  return modes;
}

std::string TextOnMainScreen(const std::string& output) {
  constexpr char kEsc = '\x1b';
  std::string text;
  TerminalModes modes;
  size_t i = 0;
  while (i < output.size()) {
    const char c = output[i];
    if (c != kEsc) {
      // Newlines and other control bytes are dropped, so rows run together; bytes from 0x80 up are
      // kept, so UTF-8 text stays whole.
      if (!modes.alternateScreen && static_cast<unsigned char>(c) >= 0x20) text.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= output.size()) break;
    const char kind = output[i + 1];
    size_t end = i + 2;
    if (kind == '[') {
      while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) ++end;
      ++end;
      modes = FollowModes(output.substr(i, end - i), modes);
    } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // A string, up to BEL or ST.
      while (end < output.size() && output[end] != '\a' &&
             !(output[end] == kEsc && end + 1 < output.size() && output[end + 1] == '\\')) {
        ++end;
      }
      // BEL takes one byte, ST two. After an unterminated string, end lands past the output and
      // the outer loop stops.
      end += end < output.size() && output[end] == kEsc ? 2 : 1;
    } else if (std::string_view("()*+-./").find(kind) != std::string_view::npos) {
      ++end;  // a character set designation: one more byte names the set
    }
    i = end;
  }
  return text;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace testing_terminal
