#pragma once

#include <optional>

namespace host {

// How the terminal can show the PC's 16 colours, best first.
enum class ColorDepth { kTrueColor, kAnsi256, kAnsi16, kAnsi8 };

struct TerminalCapabilities {
  ColorDepth colorDepth;
  bool utf8;  // the locale's character set is UTF-8; otherwise only ASCII is sent
  // The terminal can put the cursor anywhere: false for TERM=dumb and terminfo entries without
  // `cup`, on which the screen cannot be shown at all.
  bool cursorAddressing = true;
  // The terminal erases in the background colour set (terminfo's `bce`), so a screen cleared with
  // black set is black all over; elsewhere an erase gives the terminal's own background.
  bool erasesInBackground = false;
};

// What the terminal on `terminalFd` can show, from COLORTERM, TERM's terminfo entry, TMUX and the
// locale (the caller has run setlocale(LC_ALL, "") before). Never fails: a terminal that cannot be
// looked up (TERM unset, or an entry this system lacks) is taken to be an xterm with the 16 colours
// nearly every terminal has.
TerminalCapabilities DetectTerminalCapabilities(int terminalFd);

// Whether the terminal is worth asking at start what colours it draws: not when 24-bit colour is
// known already, nor on the Linux console, which prints the strings it does not know.
bool AsksForColors(const TerminalCapabilities& capabilities);
// TERM names the Linux console, which acts on sequences other terminals only answer.
bool OnLinuxConsole();

// The depth to draw in: the better of what the environment told and what the terminal `shown`
// when asked. Many terminals draw far more than their terminfo entry says (xterm's own entry says
// 8 colours).
ColorDepth BestColorDepth(ColorDepth told, std::optional<ColorDepth> shown);

}  // namespace host
