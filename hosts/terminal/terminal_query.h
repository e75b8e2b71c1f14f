#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_capabilities.h"

namespace host {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(PixelSize, PixelSize) = default;
};

// What the terminal answered to the queries sent as the program starts: the parameters of each
// reply as they came (the bytes between `CSI ?` or `CSI` and the final byte), or nothing where
// no answer came.
struct TerminalReplies {
  std::optional<std::string> keyboardFlags;     // kitty's keyboard protocol: `CSI ? flags u`
  std::optional<std::string> cellSize;          // in pixels: `CSI 6 ; height ; width t`
  std::optional<std::string> deviceAttributes;  // primary device attributes: `CSI ? 62;4;... c`
  // The colour questions' answers, the bytes between the string's opening and its end:
  std::optional<std::string> directColorFlag;  // XTGETTCAP for RGB or Tc: `DCS 1 + r 524742 ST`
  std::optional<std::string>
      renditionEcho;  // DECRQSS of the SGR just set: `DCS 1 $ r 0;38:2::1:2:3m ST`
  std::optional<std::string>
      paletteEntry;  // OSC 4 for entry 130: `OSC 4 ; 130 ; rgb:afaf/5f5f/0000 ST`
  // XTSMGRAPHICS's answers on sixel images, the current and the largest size it draws, as they
  // came (`CSI ? 2 ; 0 ; width ; height S`; one that failed is not kept).
  std::vector<PixelSize> sixelSizes;
  // The start of an answer that was still coming in when the wait ended, for the input decoder to
  // finish reading, so that none of it is taken for keys.
  std::string cutShort;
};

// Until this long after the questions, or after the last byte of an answer while the device
// attributes have not come, an answer may still be on its way, a byte at a time over a slow line:
// what looks like a lone Esc meanwhile may be its first byte.
inline constexpr std::chrono::milliseconds kLateAnswerWindow{2000};

// The questions asked at start beyond those every terminal is asked.
struct TerminalQuestions {
  // Whether it shows 24-bit colour or the 256-colour palette (DCS and OSC strings: not for the
  // Linux console, which would print them).
  bool colors = false;
  // How big a sixel image it draws (XTSMGRAPHICS), where it may draw sixels.
  bool sixelSizes = false;
};

// XTSMGRAPHICS's questions for the sixel images' current size and the largest: a terminal that
// draws sixels may draw none bigger (xterm drops the whole image). Asked again on a resize, since
// the current one follows the window.
inline constexpr std::string_view kSixelSizeQueries = "\x1b[?2;1;0S\x1b[?2;4;0S";
// The largest sixel image drawn where the terminal does not say: xterm's default (maxGraphicSize).
inline constexpr PixelSize kUnansweredSixelSize{1000, 1000};

// The size in an XTSMGRAPHICS answer's parameters (`2 ; 0 ; width ; height`, between `CSI ?`
// and `S`), or nothing for another answer or a failed one.
std::optional<PixelSize> SixelSizeAnswer(std::string_view parameters);
// The largest sixel image the terminal draws: the smaller of its answers, each way, or xterm's
// default where it gave none.
PixelSize MostSixelPixels(const std::vector<PixelSize>& answers);

// Asks the terminal on `fd`, which is in raw mode, for kitty's keyboard flags, its cell size in
// pixels, what it shows of colours when `questions` say so, and its primary device attributes, and
// waits at most `timeout` for the answers. Every
// terminal answers the last query, whether or not it knows the others, and answers in order:
// the device attributes are the fence after which no other answer can come. Anything else the
// terminal sent meanwhile (keys typed before the program showed anything) is dropped.
TerminalReplies QueryTerminal(int fd, std::chrono::milliseconds timeout,
                              TerminalQuestions questions = {});

// Takes the replies out of `bytes` received so far; true once the device attributes came.
bool ReadReplies(std::string_view bytes, TerminalReplies& replies);

// The colours the terminal has shown it draws: 24-bit where it says it takes RGB colours or
// echoes the direct colour set, the 256-colour palette where it told entry 130; nothing where it
// showed neither.
std::optional<ColorDepth> ShownColorDepth(const TerminalReplies& replies);

// Whether the terminal draws sixels: attribute 4 of its device attributes.
bool DrawsSixels(const TerminalReplies& replies);

struct CellPixels {
  int width = 0;
  int height = 0;
};
// Whether a cell of this size can be a display's: 1 to 256 pixels each way. A terminal that says
// otherwise does not know its cell size, and pictures in pixels made to it would be absurd.
bool PlausibleCellSize(int width, int height);
// The cell size the terminal told, if it told a plausible one.
std::optional<CellPixels> ReportedCellSize(const TerminalReplies& replies);

}  // namespace host
