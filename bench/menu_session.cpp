#include "bench/menu_session.h"

#include <signal.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "tests/support/menu_text.h"

namespace bench {

namespace {

// The clear that starts a full draw, in the terminal's own colours or, where it erases in the
// colours set, in black.
constexpr std::string_view kClearTerminal = "\x1b[H\x1b[2J";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr std::string_view kDeviceAttributes = "\x1b[?62;22c";
// A full draw goes out in one write, but the terminal may hand it over in pieces.
constexpr auto kQuietAfterDraw = std::chrono::milliseconds(40);
constexpr auto kMenuTimeout = std::chrono::seconds(10);
constexpr auto kEndTimeout = std::chrono::seconds(2);
constexpr int kCellWidthPixels = 9;
constexpr int kCellHeightPixels = 20;
// xterm's answer as a VT340, which draws sixels (attribute 4).
constexpr std::string_view kVt340Attributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c";

std::filesystem::path MakeScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qpl1-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

MenuSession::MenuSession(const std::string& qpl1, int columns, int rows, PictureTerminal pictures)
    : qpl1_(qpl1), directory_(MakeScratchDirectory()), pictures_(pictures), pty_(columns, rows) {
  if (pictures_ != PictureTerminal::kSymbols) {
    pty_.Resize(columns, rows, kCellWidthPixels, kCellHeightPixels);
  }
}

MenuSession::~MenuSession() {
  // Asked to end, as a person's session would be; the terminal's owner kills what lingers.
  pty_.Signal(SIGTERM);
  pty_.Wait(kEndTimeout);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

Clock::duration MenuSession::Start() {
  const auto started = Clock::now();
  std::map<std::string, std::string> environment{
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", directory_.string()},
      {"TERM", pictures_ == PictureTerminal::kKitty ? "xterm-kitty" : "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"PS1", "SESSION> "},
      {"COMSPEC", interpreter_}};
  if (colorTermSaysTrueColor_) environment["COLORTERM"] = "truecolor";
  pty_.Start({qpl1_}, directory_.string(), environment, testing_support::BaseEnvironment::kEmpty);
  // Answered as every terminal answers the device attributes query, so the start is not held up
  // by the wait for an answer that a real terminal gives at once; a sixel terminal says it draws
  // them.
  if (pty_.ReadUntilAfter(0, kDeviceAttributesQuery, kMenuTimeout)) {
    pty_.Write(pictures_ == PictureTerminal::kSixels ? kVt340Attributes : kDeviceAttributes);
  }
  return AwaitMenu(0) - started;
}

Clock::time_point MenuSession::AwaitMenu(size_t from) {
  if (!pty_.ReadUntilAfter(from, testing_support::menu::kHeading, kMenuTimeout)) {
    throw std::runtime_error("the menu did not appear");
  }
  pty_.ReadUntilQuiet(kQuietAfterDraw, kMenuTimeout);
  return pty_.lastArrival();
}

size_t LastFullRedraw(const std::string& output, size_t from) {
  size_t at = output.rfind(kClearTerminal);
  if (at == std::string::npos) return from;
  // The colours the clear is made in come just before it.
  const size_t sgr = output.rfind("\x1b[", at == 0 ? 0 : at - 1);
  if (sgr != std::string::npos && output.find('m', sgr) == at - 1) at = sgr;
  return at < from ? from : at;
}

}  // namespace bench
