#include "hosts/terminal/terminal_capabilities.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

// Last: these define macros with common names (lines, columns, move, ...).
#include <curses.h>
#include <term.h>

namespace host {

namespace {

// terminfo's way of saying "direct colour": a colour count of 2^24.
constexpr int kDirectColorCount = 1 << 24;
constexpr int kAnsi256ColorCount = 256;
constexpr int kAnsi16ColorCount = 16;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool ColorTermSaysTrueColor() {
  const char* value = std::getenv("COLORTERM");
  if (value == nullptr) return false;
  const std::string_view colorTerm = value;
  return colorTerm == "truecolor" || colorTerm == "24bit";
}

struct TerminfoColors {
  bool rgb;    // the RGB flag: colours are given as red, green and blue
  int colors;  // negative when the entry has no colour count
};

// The colour capabilities of TERM's terminfo entry, or nothing when TERM is unset or unknown.
std::optional<TerminfoColors> ReadTerminfoColors(int terminalFd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return std::nullopt;
  // setupterm replaces libtinfo's current terminal; whoever had set one before gets it back, and
  // ours is freed once read.
  TERMINAL* previous = cur_term;
  int error = 0;
  const bool found = setupterm(term, terminalFd, &error) == OK;
  TERMINAL* ours = cur_term;
  std::optional<TerminfoColors> colors;
  if (found) colors = TerminfoColors{tigetflag("RGB") > 0, tigetnum("colors")};
  if (ours != previous) {
    set_curterm(previous);
    del_curterm(ours);
  }
  return colors;
}

ColorDepth DetectColorDepth(int terminalFd) {
  if (ColorTermSaysTrueColor()) return ColorDepth::TrueColor;
  const std::optional<TerminfoColors> terminfo = ReadTerminfoColors(terminalFd);
  if (!terminfo) return ColorDepth::Ansi16;
  if (terminfo->rgb || terminfo->colors >= kDirectColorCount) return ColorDepth::TrueColor;
  if (terminfo->colors >= kAnsi256ColorCount) return ColorDepth::Ansi256;
  if (terminfo->colors >= kAnsi16ColorCount) return ColorDepth::Ansi16;
  return ColorDepth::Ansi8;
}

bool LocaleIsUtf8() {
  const std::string_view codeset = nl_langinfo(CODESET);
  return EqualsIgnoringCase(codeset, "UTF-8") || EqualsIgnoringCase(codeset, "UTF8");
}

}  // namespace

TerminalCapabilities DetectTerminalCapabilities(int terminalFd) {
  return {DetectColorDepth(terminalFd), LocaleIsUtf8()};
}

}  // namespace host
