// The saver on a terminal that says absurd things of itself (a cell of 65535 pixels, a number
// past what a signed integer holds, a window of 65535 x 65535 cells): the picture stays within
// what a display can show, and a key still ends the saver at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// The largest sixel image among those in `bytes`, by their raster attributes (`"1;1;w;h`);
// nothing where there are none.
std::optional<std::pair<int, int>> LargestSixelImage(std::string_view bytes) {
  constexpr std::string_view kStart = "\x1bP0;1;0q\"";
  std::optional<std::pair<int, int>> largest;
  for (size_t at = bytes.find(kStart); at != std::string_view::npos;
       at = bytes.find(kStart, at + 1)) {
    int width = 0, height = 0;
    if (std::sscanf(std::string(bytes.substr(at + kStart.size(), 32)).c_str(), "1;1;%d;%d", &width,
                    &height) != 2) {
      continue;
    }
    if (!largest) largest = std::pair{0, 0};
    largest = std::pair{std::max(largest->first, width), std::max(largest->second, height)};
  }
  return largest;
}

// xterm as a VT340 draws no sixel image bigger than it says (XTSMGRAPHICS: the current size,
// which follows the window, and the largest), and none bigger than 1000 x 1000 where it says
// nothing: a terminal of 200 x 60 cells of 6 x 13 pixels gets a picture of fewer cells, asked
// again when the window changes.
TEST(SaverOnAVt340, EverySixelImageStaysWithinWhatTheTerminalDraws) {
  constexpr std::string_view kSizeQuestions = "\x1b[?2;1;0S\x1b[?2;4;0S";
  const struct {
    const char* what;
    std::string sizes;  // the answers to XTSMGRAPHICS
    std::pair<int, int> most;
  } cases[] = {
      {"no answer: xterm's default", "", {1000, 1000}},
      {"the smaller of the two answers", "\x1b[?2;0;1200;780S\x1b[?2;0;1000;1000S", {1000, 780}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path directory = MakeIssueDirectory();
    PtyTerminal pty(200, 60);
    pty.Resize(200, 60, 6, 13);
    pty.Start({"/usr/bin/env", "-u", "TMUX", QPL1_BINARY}, directory.string(),
              ShellEnvironment(directory, "xterm-256color"));
    ASSERT_TRUE(pty.ReadUntil(kDeviceAttributesQuery));
    EXPECT_NE(pty.output().find(kSizeQuestions), std::string::npos) << "not asked";
    pty.Write(c.sizes + std::string(kSixelAttributes));
    ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
    pty.ReadUntilQuiet(milliseconds(50), std::chrono::seconds(2));
    const size_t saverStart = pty.OutputSize();
    pty.Write("s");
    pty.ReadFor(milliseconds(1500));
    const auto largest = LargestSixelImage(std::string_view(pty.output()).substr(saverStart));
    ASSERT_TRUE(largest) << "no sixels";
    EXPECT_LE(largest->first, c.most.first);
    EXPECT_LE(largest->second, c.most.second);

    if (!c.sizes.empty()) {
      // A smaller window: asked again, and the picture laid out for the answer.
      const size_t resized = pty.OutputSize();
      pty.Resize(190, 60, 6, 13);
      ASSERT_TRUE(pty.ReadUntilAfter(resized, kSizeQuestions)) << "not asked again";
      pty.Write("\x1b[?2;0;600;400S\x1b[?2;0;1000;1000S");
      pty.ReadFor(milliseconds(300));
      const size_t answered = pty.OutputSize();
      pty.ReadFor(milliseconds(1000));
      const auto after = LargestSixelImage(std::string_view(pty.output()).substr(answered));
      ASSERT_TRUE(after) << "no sixels after the resize";
      EXPECT_LE(after->first, 600);
      EXPECT_LE(after->second, 400);
    }
    pty.Write("q");
    ASSERT_TRUE(pty.ReadUntilAfter(saverStart, menu::kHeading));
    pty.Write("x");
    pty.Write("\r");
    EXPECT_TRUE(pty.Wait());
  }
}

}  // namespace
}  // namespace testing_terminal
