// The measuring program tells the saver's two effects apart by what their frames paint; here the
// real saver runs headless, its frames are made as the terminal host makes them, and the
// summary must name the effect that the scripted chance chose.
#include "bench/saver_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/terminal/graphics_frame.h"
#include "shell/screen_saver.h"

namespace bench {
namespace {

// The host clears the terminal before the first frame of a picture.
constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[H\x1b[2J";

// Chance as the saver sees it: the first value picks the effect (below one half: circles).
std::vector<float> ChanceChoosing(float effectChoice) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<float> unit(0.0f, 0.999f);
  std::vector<float> values{effectChoice};
  for (int i = 0; i < 4000; ++i) values.push_back(unit(generator));
  return values;
}

struct SaverRun {
  std::string output;
  int framesMade = 0;
};

SaverRun RunSaver(float effectChoice, int passes, int columns, int rows,
                  const host::GraphicsOutputSettings& settings = {}) {
  host::HeadlessHost headless({.randomValues = ChanceChoosing(effectChoice)});
  host::GraphicsFrame frame;
  SaverRun run{std::string(kClearTerminal)};
  for (int pass = 0; pass < passes; ++pass) {
    headless.Then([&] {
      const std::string made = frame.Render(headless.pc().display, columns, rows, settings);
      run.output += made;
      run.framesMade += made.empty() ? 0 : 1;
    });
    headless.EmptyPoll();
  }
  headless.Char(' ');
  headless.Run([](console::Console& console) { shell::ScreenSaver(console); });
  return run;
}

struct EffectCase {
  const char* effect;
  float effectChoice;
  int passes;
  int columns;
  int rows;
  SaverEffect expected;
};

void PrintTo(const EffectCase& c, std::ostream* out) {
  *out << c.effect << ", " << c.passes << " passes at " << c.columns << " x " << c.rows;
}

class SaverOutputTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(SaverOutputTest, CountsTheFramesAndNamesTheEffect) {
  const EffectCase& c = GetParam();
  const SaverRun run = RunSaver(c.effectChoice, c.passes, c.columns, c.rows);
  const SaverOutputSummary summary = SummariseSaverOutput(run.output);
  EXPECT_GT(run.framesMade, c.passes / 2);
  EXPECT_EQ(summary.frames, run.framesMade);
  EXPECT_EQ(EffectShown(summary), c.expected)
      << "solid " << summary.solidCells << ", symbols " << summary.symbolCells;
}

INSTANTIATE_TEST_SUITE_P(
    BothEffectsAtBothSizes, SaverOutputTest,
    ::testing::Values(EffectCase{"circles", 0.1f, 150, 80, 25, SaverEffect::kCircles},
                      EffectCase{"circles", 0.1f, 150, 200, 60, SaverEffect::kCircles},
                      EffectCase{"circles, first second", 0.1f, 30, 80, 25, SaverEffect::kCircles},
                      EffectCase{"bubbles", 0.9f, 100, 80, 25, SaverEffect::kBubbles},
                      EffectCase{"bubbles", 0.9f, 100, 200, 60, SaverEffect::kBubbles},
                      EffectCase{"bubbles, first second", 0.9f, 20, 80, 25,
                                 SaverEffect::kBubbles}));

// Pictures in pixels as the measured terminals take them: kitty, and sixels in cells of 9 x 20.
TEST(SaverPixelFrames, NameTheEffectWhateverTheirRate) {
  for (const host::GraphicsProtocol protocol :
       {host::GraphicsProtocol::kKitty, host::GraphicsProtocol::kSixels}) {
    const host::GraphicsOutputSettings settings{
        .protocol = protocol, .cellWidthPixels = 9, .cellHeightPixels = 20};
    for (const EffectCase& c : {
             EffectCase{"circles", 0.1f, 150, 80, 25, SaverEffect::kCircles},
             EffectCase{"circles, first second", 0.1f, 30, 80, 25, SaverEffect::kCircles},
             EffectCase{"bubbles", 0.9f, 100, 80, 25, SaverEffect::kBubbles},
             EffectCase{"bubbles, first second", 0.9f, 20, 80, 25, SaverEffect::kBubbles},
         }) {
      SCOPED_TRACE(testing::Message() << c.effect << ", protocol " << static_cast<int>(protocol));
      const SaverRun run = RunSaver(c.effectChoice, c.passes, c.columns, c.rows, settings);
      EXPECT_EQ(EffectOfPixelFrames(run.output), c.expected);
    }
  }
}

TEST(SaverOutput, ReadsNothingIntoOtherOutput) {
  // A text screen's update: colour changes and characters, but no frame end of its own.
  const SaverOutputSummary summary = SummariseSaverOutput(
      "\x1b[0m\x1b[H\x1b[0;38;2;170;170;170m\x1b[48;2;0;0;170m Menu \x1b[2;1H");
  EXPECT_EQ(summary.frames, 0);
}

}  // namespace
}  // namespace bench
