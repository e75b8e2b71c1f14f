#include "hosts/terminal/terminal_capabilities.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "hosts/common/ascii_case.h"

// Last: these define macros with common names (lines, columns, move, ...).
#include <curses.h>
#include <term.h>

namespace host {

ColorDepth BestColorDepth(ColorDepth told, std::optional<ColorDepth> shown) {
  // The enumeration lists the depths best first.
  return shown && *shown < told ? *shown : told;
}

namespace {

// terminfo's way of saying "direct colour": a colour count of 2^24.
constexpr int kDirectColorCount = 1 << 24;
constexpr int kAnsi256ColorCount = 256;
constexpr int kAnsi16ColorCount = 16;

bool ColorTermSaysTrueColor() {
  const char* value = std::getenv("COLORTERM");
  if (value == nullptr) return false;
  const std::string_view colorTerm = value;
  return colorTerm == "truecolor" || colorTerm == "24bit";
}

struct TerminfoEntry {
  bool rgb;    // the RGB flag: colours are given as red, green and blue
  int colors;  // negative when the entry has no colour count
  bool cursorAddressing;
  bool backColorErase;
};

// The terminal that says it can do nothing but print lines, whether or not terminfo has its entry.
constexpr std::string_view kDumbTerminal = "dumb";
constexpr std::string_view kLinuxConsole = "linux";

std::string_view Term() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? std::string_view() : term;
}

// What TERM's terminfo entry says, or nothing when TERM is unset or unknown.
std::optional<TerminfoEntry> ReadTerminfo(int terminalFd) {
  const std::string_view term = Term();  // from getenv: NUL-terminated
  if (term.empty()) return std::nullopt;
  // setupterm replaces libtinfo's current terminal; whoever had set one before gets it back, and
  // ours is freed once read.
  TERMINAL* previous = cur_term;
  int error = 0;
  const bool found = setupterm(term.data(), terminalFd, &error) == OK;
  TERMINAL* ours = cur_term;
  std::optional<TerminfoEntry> entry;
  if (found) {
    // tigetstr gives a null pointer for a string the entry lacks, and (char*)-1 for a name that is
    // not a string capability.
    const char* cursorAddress = tigetstr("cup");
    entry = TerminfoEntry{tigetflag("RGB") > 0, tigetnum("colors"),
                          cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1),
                          tigetflag("bce") > 0};
  }
  if (ours != previous) {
    set_curterm(previous);
    del_curterm(ours);
  }
  return entry;
}

// tmux draws the 256-colour palette in every terminal, and answers none of the colour questions
// itself.
bool UnderTmux() {
  const char* value = std::getenv("TMUX");
  return value != nullptr && *value != '\0';
}

ColorDepth TerminfoColorDepth(const std::optional<TerminfoEntry>& terminfo) {
  if (!terminfo) return ColorDepth::kAnsi16;
  if (terminfo->rgb || terminfo->colors >= kDirectColorCount) return ColorDepth::kTrueColor;
  if (terminfo->colors >= kAnsi256ColorCount) return ColorDepth::kAnsi256;
  if (terminfo->colors >= kAnsi16ColorCount) return ColorDepth::kAnsi16;
  return ColorDepth::kAnsi8;
}

ColorDepth DetectColorDepth(const std::optional<TerminfoEntry>& terminfo) {
  if (ColorTermSaysTrueColor()) return ColorDepth::kTrueColor;
  const ColorDepth least = UnderTmux() ? ColorDepth::kAnsi256 : ColorDepth::kAnsi8;
  return BestColorDepth(least, TerminfoColorDepth(terminfo));
}

bool LocaleIsUtf8() {
  const std::string_view codeset = nl_langinfo(CODESET);
  return EqualsIgnoringCase(codeset, "UTF-8") || EqualsIgnoringCase(codeset, "UTF8");
}

}  // namespace

bool OnLinuxConsole() {
  return Term() == kLinuxConsole;
}

bool AsksForColors(const TerminalCapabilities& capabilities) {
  return capabilities.colorDepth != ColorDepth::kTrueColor && Term() != kLinuxConsole;
}

TerminalCapabilities DetectTerminalCapabilities(int terminalFd) {
  const std::optional<TerminfoEntry> terminfo = ReadTerminfo(terminalFd);
  const bool cursorAddressing =
      Term() != kDumbTerminal && (!terminfo || terminfo->cursorAddressing);
  // Under tmux the terminal is tmux, whatever TERM says, and it erases in its default colours.
  const bool erasesInBackground = terminfo && terminfo->backColorErase && !UnderTmux();
  return {DetectColorDepth(terminfo), LocaleIsUtf8(), cursorAddressing, erasesInBackground};
}

}  // namespace host
