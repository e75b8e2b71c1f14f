// The shell in Debian's own xterm, whose terminfo entry (TERM=xterm) says 8 colours though it
// draws millions: asked at start, it shows the quit dialog in the PC's brown, its text grey and
// white, as on the PC. Also as a VT340. Skipped where the display server or xterm cannot run.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/x_terminal.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMenuBackground = 0xAA0000;
// The PC's brown, light grey and white in direct colour, and the 256-colour palette's nearest.
const std::set<int> kBrowns = {0xAA5500, 0xAF5F00};
const std::set<int> kGreys = {0xAAAAAA, 0xA8A8A8};
constexpr int kWhite = 0xFFFFFF;
// Where the dialog's question and its highlighted "<Y>" stand (1-based).
constexpr int kQuestionRow = 11;
constexpr int kQuestionColumn = 26;
constexpr int kQuestionLength = 30;
constexpr int kChoiceRow = 13;
constexpr int kChoiceColumn = 34;

// The colours of the pixels of cells `first` to `last` of `row` (1-based).
std::set<int> CellColours(const WindowPicture& picture, int row, int first, int last) {
  const int cellWidth = picture.width / kColumns;
  const int cellHeight = picture.height / kRows;
  std::set<int> colours;
  for (int y = (row - 1) * cellHeight; y < row * cellHeight; ++y) {
    for (int x = (first - 1) * cellWidth; x < last * cellWidth; ++x) {
      colours.insert(picture.At(x, y));
    }
  }
  return colours;
}

std::string Hex(const std::set<int>& colours) {
  std::string text;
  char one[16];
  for (int colour : colours) {
    std::snprintf(one, sizeof one, "%06X ", colour);
    text += one;
  }
  return text;
}

class ShellInEightColourXterm : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  void SetUp() override {
    if (!display_.failure().empty())
      GTEST_SKIP() << "no X display for xterm: " << display_.failure();
  }

  std::optional<WindowPicture> WaitForPicture(
      const std::function<bool(const WindowPicture&)>& ready) {
    return xterm_->WaitForPicture(ready, kColumns);
  }

  XDisplay display_;
  std::optional<XTerm> xterm_;
};

TEST_P(ShellInEightColourXterm, TheQuitDialogIsBrownWithGreyAndWhiteText) {
  std::vector<std::string> options{"-geometry", "80x25+0+0", "-b", "0", "-tn", "xterm"};
  options.insert(options.end(), GetParam().begin(), GetParam().end());
  const std::filesystem::path directory = MakeIssueDirectory();
  std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm");
  environment.erase("COLORTERM");
  xterm_.emplace(display_, options, directory.string(),
                 "env -u COLORTERM -u TMUX " + ShellQuote(QPL1_BINARY), environment);
  ASSERT_TRUE(xterm_->shown()) << "xterm's window did not come up";
  ASSERT_TRUE(WaitForPicture([](const WindowPicture& picture) {
    return picture.At(1, 1) == kMenuBackground;
  })) << "no menu in the PC's red";

  xterm_->Type("x");
  const std::optional<WindowPicture> dialog = WaitForPicture([](const WindowPicture& picture) {
    return CellColours(picture, kChoiceRow, kChoiceColumn, kChoiceColumn + 2).count(kWhite) > 0;
  });
  ASSERT_TRUE(dialog) << "no quit dialog with its highlight";
  const std::set<int> box = CellColours(*dialog, kQuestionRow - 1, kQuestionColumn, 60);
  ASSERT_EQ(box.size(), 1u) << Hex(box);
  const int brown = *box.begin();
  EXPECT_TRUE(kBrowns.contains(brown)) << "the box is " << Hex(box);

  // Only brown and grey in the question, brown and white in the highlighted choice: no bold's
  // yellow, no bright colour smeared.
  const std::set<int> question =
      CellColours(*dialog, kQuestionRow, kQuestionColumn, kQuestionColumn + kQuestionLength - 1);
  ASSERT_EQ(question.size(), 2u) << Hex(question);
  EXPECT_TRUE(question.contains(brown)) << Hex(question);
  EXPECT_TRUE(kGreys.contains(*question.begin() == brown ? *question.rbegin() : *question.begin()))
      << Hex(question);
  EXPECT_EQ(CellColours(*dialog, kChoiceRow, kChoiceColumn, kChoiceColumn + 2),
            (std::set<int>{brown, kWhite}));
  xterm_->Type("Escape");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShellInEightColourXterm,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"-ti", "vt340"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           return info.param.empty() ? "Xterm" : "AsAVt340";
                         });

}  // namespace
}  // namespace testing_terminal
