/*
 * Checks that a frame kept up to date piece by piece stays equal to one rendered in full, while
 * drawing no more than it has to. Update brings the kept frame in line with the display and the
 * options, then reports what it drew through changed and pixelsDrawn, which the tests read before
 * the next call. In text mode it redraws whole rows of cells; in graphics mode it copies the
 * pixels the adapter recorded as damaged.
 */
#include "pc/frame_updater.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBox = 0xDB;

// The value 0x1FF sets all nine bits of a line, so kBox is a solid cell and hiding or showing it
// changes pixels.
pc::GlyphSet BoxFont() {
  pc::GlyphSet font(9, 16);
  for (int y = 0; y < 16; ++y) font.SetRow(kBox, y, 0x1FF);
  return font;
}

// The frame's lines the last update drew, as first-last ranges ("16-31 48-63").
std::string ChangedLines(const pc::FrameUpdater& updater) {
  const pc::PictureDamage& changed = updater.changed();
  std::string ranges;
  int first = -1;
  // The loop goes one past the last line to close a range that reaches the bottom of the frame;
  // the height test comes first so that Line is not asked about that extra line.
  for (int y = 0; y <= updater.frame().height; ++y) {
    const bool marked = y < updater.frame().height && changed.Line(y).has_value();
    if (marked && first < 0) first = y;
    if (!marked && first >= 0) {
      if (!ranges.empty()) ranges += ' ';
      ranges += std::to_string(first) + "-" + std::to_string(y - 1);
      first = -1;
    }
  }
  return ranges;
}

int MarkedLines(const pc::FrameUpdater& updater) {
  int count = 0;
  for (int y = 0; y < updater.frame().height; ++y) count += updater.changed().Line(y) ? 1 : 0;
  return count;
}

// Each step changes the display or what is drawn over it; after each, the updated frame must be
// the one a full render gives, having drawn only the rows named.
TEST(FrameUpdater, TextDrawsOnlyTheRowsThatLookDifferent) {
  const pc::DisplayRenderer renderer(BoxFont());
  pc::DisplayAdapter display;
  pc::FrameUpdater updater(renderer);
  pc::RenderOptions options;
  std::vector<pc::TextCell> child(pc::kTextColumns * pc::kTextRows);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::string linesDrawn;
  };
  // Text row r covers lines (r - 1) * 16 to r * 16 - 1, so row 20 is 304 to 319. Changes stay in
  // force for later steps, so the order matters: the child's screen differs in row 1 by its own
  // box and in rows 3, 5 and 6 by what earlier steps put on the display. Row 20 is not drawn then,
  // since the cursor's phase is already off.
  const std::vector<Step> steps = {
      {"the first frame is drawn whole", [] {}, "0-399"},
      {"nothing changed, nothing is drawn", [] {}, ""},
      {"a bar move rewrites rows 5 and 6",
       [&] {
         display.Cell(5, 10).attribute = pc::attribute::Make(0, 7);
         display.Cell(6, 10).attribute = pc::attribute::Make(0, 7);
       },
       "64-95"},
      {"a cell written with what it holds changes nothing",
       [&] { display.Cell(9, 1) = display.Cell(9, 1); }, ""},
      {"a blinking cell in row 3",
       [&] {
         display.Cell(3, 1) = {kBox, 0x8F};
       },
       "32-47"},
      {"at the blink's turn only its row is drawn", [&] { options.blink.charactersShown = false; },
       "32-47"},
      {"a cursor appears on row 10",
       [&] {
         options.cursor = pc::CellPosition{10, 4};
       },
       "144-159"},
      {"it moves to row 20: both rows",
       [&] {
         options.cursor = pc::CellPosition{20, 4};
       },
       "144-159 304-319"},
      {"its phase turns off", [&] { options.blink.cursorShown = false; }, "304-319"},
      {"a child's terminal shows: row 1 differs",
       [&] {
         child[0] = {kBox, 0x0E};
         options.overlay = child;
       },
       "0-15 32-47 64-95"},
      {"back to the program's screen", [&] { options.overlay = {}; }, "0-15 32-47 64-95"},
      {"a grid of another size is drawn whole", [&] { display.SetTextSize(90, 30); }, "0-479"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    updater.Update(display, options);
    EXPECT_EQ(ChangedLines(updater), step.linesDrawn);
    EXPECT_EQ(updater.frame(), renderer.Render(display, options));
    EXPECT_EQ(updater.pixelsDrawn(),
              static_cast<uint64_t>(updater.frame().width) * MarkedLines(updater))
        << "every pixel of a drawn row, none of the others";
  }
}

TEST(FrameUpdater, GraphicsCopyOnlyThePixelsTheAdapterMarked) {
  const pc::DisplayRenderer renderer(BoxFont());
  pc::DisplayAdapter display;
  pc::FrameUpdater updater(renderer);
  // A text frame is in place first, so the mode switch has to replace a picture of another size.
  updater.Update(display, {});

  display.SetMode(pc::kVgaGraphicsMode);
  updater.Update(display, {});
  EXPECT_EQ(ChangedLines(updater), "0-479") << "a mode switch draws the whole picture";
  EXPECT_EQ(updater.pixelsDrawn(), 640u * 480);
  EXPECT_TRUE(display.damage().Empty()) << "the adapter's record is taken";

  display.SetPixel(10, 20, 9);
  display.FillPixelSpan(30, 100, 199, 4);
  updater.Update(display, {});
  EXPECT_EQ(ChangedLines(updater), "20-20 30-30");
  ASSERT_TRUE(updater.changed().Line(30).has_value());
  EXPECT_EQ(updater.changed().Line(30)->firstX, 100);
  EXPECT_EQ(updater.changed().Line(30)->lastX, 199);
  EXPECT_EQ(updater.pixelsDrawn(), 101u);
  EXPECT_EQ(updater.frame(), renderer.Render(display));

  updater.Update(display, {});
  EXPECT_EQ(updater.pixelsDrawn(), 0u);

  display.SetMode(pc::kTextMode);
  updater.Update(display, {});
  EXPECT_EQ(ChangedLines(updater), "0-399") << "back in the text mode, drawn in full";
  EXPECT_EQ(updater.frame(), renderer.Render(display));

  // The display has not changed since the last update, so without this call the next one would
  // draw nothing.
  updater.Forget();
  updater.Update(display, {});
  EXPECT_EQ(ChangedLines(updater), "0-399") << "a forgotten frame is drawn in full";
}

}  // namespace
