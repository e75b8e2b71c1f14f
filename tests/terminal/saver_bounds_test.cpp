// The saver on a terminal that says absurd things of itself (a cell of 65535 pixels, a number
// past what a signed integer holds, a window of 65535 x 65535 cells): the picture stays within
// what a display can show, and a key still ends the saver at once.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/menu_text.h"
#include "tests/support/pty_terminal.h"
#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;
using testing_support::PtyTerminal;
namespace menu = testing_support::menu;

constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
// xterm's answer as a VT340, which draws sixels (attribute 4).
constexpr std::string_view kSixelAttributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
// However long the terminal's size makes a frame, a key ends the saver within this.
constexpr auto kLongestEnd = milliseconds(500);

struct AbsurdTerminal {
  const char* name;
  std::string cellSizeAnswer;  // to `CSI 16 t`, "" for none
  std::optional<std::pair<int, int>> windowDuringSaver;
};

void PrintTo(const AbsurdTerminal& terminal, std::ostream* out) {
  *out << terminal.name;
}

class SaverOnAnAbsurdTerminal : public testing::TestWithParam<AbsurdTerminal> {};

TEST_P(SaverOnAnAbsurdTerminal, DrawsABoundedPictureAndAKeyEndsItAtOnce) {
  const AbsurdTerminal& terminal = GetParam();
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty(80, 25);
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(kDeviceAttributesQuery));
  pty.Write(terminal.cellSizeAnswer + std::string(kSixelAttributes));
  ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
  pty.ReadUntilQuiet(milliseconds(50), std::chrono::seconds(2));
  if (terminal.windowDuringSaver) {
    pty.Resize(terminal.windowDuringSaver->first, terminal.windowDuringSaver->second);
  }
  const size_t saverStart = pty.OutputSize();
  pty.Write("s");
  pty.ReadFor(milliseconds(1500));
  // A picture beyond 8192 pixels is drawn in characters, and 4096 x 2048 cells at most.
  EXPECT_EQ(pty.output().find("\x1bP", saverStart), std::string::npos) << "sixels";
  EXPECT_LT(pty.OutputSize() - saverStart, 64u << 20) << "bytes for 1.5 s of the saver";

  const size_t beforeKey = pty.OutputSize();
  const auto pressed = PtyTerminal::Clock::now();
  pty.Write("q");
  ASSERT_TRUE(pty.ReadUntilAfter(beforeKey, menu::kHeading, std::chrono::seconds(10)))
      << "the saver did not end";
  EXPECT_LT(pty.lastArrival() - pressed, kLongestEnd)
      << std::chrono::duration_cast<milliseconds>(pty.lastArrival() - pressed).count() << " ms";
  EXPECT_FALSE(pty.Wait(milliseconds(0))) << "the shell ended";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaverOnAnAbsurdTerminal,
    testing::Values(AbsurdTerminal{"CellOf65535Pixels", "\x1b[6;65535;65535t", std::nullopt},
                    AbsurdTerminal{"CellPastAnInteger", "\x1b[6;2147483647;2147483647t",
                                   std::nullopt},
                    AbsurdTerminal{"WindowOf65535Cells", "", std::pair{65535, 65535}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testing_terminal
