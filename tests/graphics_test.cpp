/*
 * Drives the console's graphics calls through a headless host and reads the results back as
 * pixels, cursor positions and run outcomes. Drawing, filling and mode switches happen inside a
 * program passed to the host's Run, so a rejected call shows as a run that ended with a report,
 * while a good one shows as a returned run. The fixture's tests share one host between their runs,
 * and a switch of mode at the start of a program wipes what an earlier run left. Expected
 * positions are worked out by hand from the mode's grid, the rounding of coordinates and the
 * vertical scaling of mode 9.
 */
#include "console/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "hosts/headless/headless_host.h"

namespace {

using console::Console;
using host::HeadlessHost;
using host::HeadlessSettings;
using host::RunOutcome;

constexpr std::string_view kIllegalFunctionCall = "Illegal function call";

// Both conditions matter: the kind tells a run that was ended from one that returned, and the text
// tells this error from others. The message is searched for, not compared, so the report may hold
// more around it.
bool EndedWithIllegalFunctionCall(const RunOutcome& outcome) {
  return outcome.kind == RunOutcome::Kind::kProgramEnded &&
         outcome.report.find(kIllegalFunctionCall) != std::string::npos;
}

// Pixels of `color` in the rectangle, corners included.
int CountPixels(const HeadlessHost& host, uint8_t color, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y <= bottom; ++y) {
    // The comparison adds 1 for a match and 0 otherwise. Nothing is clipped here, so callers pass
    // corners inside the current mode, such as 349 for the last line of mode 9.
    for (int x = left; x <= right; ++x) count += host.Pixel(x, y) == color;
  }
  return count;
}

// Takes the width from the current mode, so a line wholly in one colour counts 640 in either
// graphics mode.
int CountPixelsOnLine(const HeadlessHost& host, uint8_t color, int y) {
  return CountPixels(host, color, 0, y, host.display().pixelWidth() - 1, y);
}

// GoogleTest builds a new fixture for each test, so the host starts fresh there but keeps its
// mode, pixels and cursor from one Run to the next within a test.
class GraphicsTest : public testing::Test {
 protected:
  // Runs graphics calls the way the program makes them, so a failure ends the run with its report.
  RunOutcome Run(const std::function<void(Console&)>& program) { return host_.Run(program); }
  // The smallest rectangle holding every pixel of `color`.
  struct Box {
    // Starts inside out, so the first matching pixel replaces all four sides. If no pixel matches,
    // right and bottom stay -1 and the comparison with a real extent fails.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  };
  // Scans the whole picture, so a single stray pixel anywhere on the screen widens the box and is
  // noticed.
  Box BoundsOf(uint8_t color) const {
    const pc::DisplayAdapter& display = host_.display();
    Box box;
    for (int y = 0; y < display.pixelHeight(); ++y) {
      for (int x = 0; x < display.pixelWidth(); ++x) {
        if (display.Pixel(x, y) != color) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
      }
    }
    return box;
  }
  // The lines the topmost and bottommost pixels of `color` lie on.
  std::pair<int, int> VerticalExtent(uint8_t color) const {
    const Box box = BoundsOf(color);
    return {box.top, box.bottom};
  }

  HeadlessHost host_;
};

TEST_F(GraphicsTest, EachModeSwitchBlanksTheScreenAndSetsItsGridColoursAndCursor) {
  struct Case {
    int16_t mode;
    int pixelWidth, pixelHeight, textRows;
    uint8_t attribute;
  };
  // The order of the cases matters, since each starts from the mode before it: text to 9, 9 to 12,
  // then 12 back to text. Both later switches therefore have pixels to wipe.
  for (const Case& c :
       {Case{9, 640, 350, 25, 0x0F}, Case{12, 640, 480, 30, 0x0F}, Case{0, 0, 0, 25, 0x07}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(Run([&](Console& console) {
                // Leave traces of the previous mode for the switch to wipe.
                console.SetColor(14, 1);
                console.LocateCursor(5, 7);
                console.PrintText("left over", false);
                // A circle in the text mode would end the run with an error before the switch was
                // reached, so the first case, which starts in text, leaves only characters behind.
                if (console.display().graphics()) console::DrawCircle(console, 100, 100, 20, 4);
                console::SetScreenMode(console, c.mode);
              }).kind,
              RunOutcome::Kind::kReturned);
    const pc::DisplayAdapter& display = host_.display();
    EXPECT_EQ(display.mode(), c.mode);
    EXPECT_EQ(display.pixelWidth(), c.pixelWidth);
    EXPECT_EQ(display.pixelHeight(), c.pixelHeight);
    EXPECT_EQ(display.textRows(), c.textRows);
    // The colours set before the switch must not outlive it: 0x0F is expected in the graphics
    // modes and 0x07 in text.
    EXPECT_EQ(host_.console().CurrentAttribute(), c.attribute);
    EXPECT_EQ(display.cursorRow(), 1);
    EXPECT_EQ(display.cursorColumn(), 1);
    EXPECT_TRUE(std::all_of(display.Pixels().begin(), display.Pixels().end(),
                            [](uint8_t pixel) { return pixel == 0; }));
    // The first letter of the text printed before the switch stood in this cell.
    EXPECT_EQ(host_.Cell(5, 7), pc::TextCell{});
  }
}

TEST(GraphicsModeSwitch, FailsForAModeTheDisplayCannotShowOrDoesNotKnow) {
  struct Case {
    pc::DisplayClass display;
    int16_t mode;
    bool shows;
  };
  // Mode 12 needs the VGA, mode 9 the EGA or VGA, and the text mode works on the colour text
  // display too. Modes 1, 10 and -1 are refused even by the VGA, so there the number itself is at
  // fault.
  for (const Case& c : {
           Case{pc::DisplayClass::kVga, 9, true},
           Case{pc::DisplayClass::kVga, 12, true},
           Case{pc::DisplayClass::kEga, 9, true},
           Case{pc::DisplayClass::kEga, 12, false},
           Case{pc::DisplayClass::kColorText, 9, false},
           Case{pc::DisplayClass::kColorText, 0, true},
           Case{pc::DisplayClass::kVga, 1, false},
           Case{pc::DisplayClass::kVga, 10, false},
           Case{pc::DisplayClass::kVga, -1, false},
       }) {
    SCOPED_TRACE(testing::Message()
                 << "display " << static_cast<int>(c.display) << " mode " << c.mode);
    HeadlessSettings settings;
    settings.displayClass = c.display;
    // A new host for each case, so an accepted mode cannot carry over into a case that expects a
    // refusal.
    HeadlessHost host(settings);
    RunOutcome outcome =
        host.Run([&](Console& console) { console::SetScreenMode(console, c.mode); });
    if (c.shows) {
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned);
      EXPECT_EQ(host.display().mode(), c.mode);
    } else {
      EXPECT_TRUE(EndedWithIllegalFunctionCall(outcome)) << outcome.report;
      // A refused switch leaves the text mode that the host began in.
      EXPECT_EQ(host.display().mode(), 0);
    }
  }
}

TEST_F(GraphicsTest, TheEgaModeScalesVerticalOffsetsSoRadius50Reaches37Lines) {
  Run([](Console& console) {
    console::SetScreenMode(console, 9);
    console::DrawCircle(console, 320, 175, 50, 4);
  });
  // The vertical reach is (50 * 187 + 128) / 256 = 9478 / 256, which is 37 in whole numbers. The
  // horizontal reach stays at the full 50, as the next checks show.
  EXPECT_EQ(VerticalExtent(4), std::make_pair(175 - 37, 175 + 37));
  EXPECT_EQ(host_.Pixel(320 - 50, 175), 4);
  EXPECT_EQ(host_.Pixel(320 + 50, 175), 4);
  EXPECT_EQ(CountPixels(host_, 4, 0, 0, 319 - 50, 349), 0);
  EXPECT_EQ(CountPixels(host_, 4, 321 + 50, 0, 639, 349), 0);
}

TEST_F(GraphicsTest, TheVgaModeKeepsVerticalOffsets) {
  Run([](Console& console) {
    console::SetScreenMode(console, 12);
    console::DrawCircle(console, 320, 240, 50, 4);
  });
  EXPECT_EQ(VerticalExtent(4), std::make_pair(240 - 50, 240 + 50));
}

TEST_F(GraphicsTest, CentreAndRadiusAreRoundedHalfToEven) {
  // A radius of 0 draws the centre pixel alone, so the rounded centre shows directly.
  struct Case {
    float x, y, radius;
    int centreX, centreY, radiusDrawn;
  };
  // Halves on both sides of an even number tell this rounding from rounding up: 100.5 goes down to
  // 100 but 101.5 up to 102, and a radius of 32.5 becomes 32 but 33.5 becomes 34. A centre of -0.5
  // becomes 0, which puts the circle's left part off the screen.
  for (const Case& c : {
           Case{100.5f, 200.5f, 0.0f, 100, 200, 0},
           Case{101.5f, 201.5f, 0.0f, 102, 202, 0},
           Case{100.4f, 200.6f, 0.5f, 100, 201, 0},
           Case{300.0f, 300.0f, 1.5f, 300, 300, 2},
           Case{300.0f, 300.0f, 32.5f, 300, 300, 32},
           Case{300.0f, 300.0f, 33.5f, 300, 300, 34},
           Case{-0.5f, 10.0f, 3.0f, 0, 10, 3},
       }) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " radius " << c.radius);
    Run([&](Console& console) {
      console::SetScreenMode(console, 12);
      console::DrawCircle(console, c.x, c.y, c.radius, 5);
    });
    EXPECT_EQ(VerticalExtent(5),
              std::make_pair(c.centreY - c.radiusDrawn, c.centreY + c.radiusDrawn));
    EXPECT_EQ(host_.Pixel(c.centreX, c.centreY - c.radiusDrawn), 5);
    EXPECT_EQ(host_.Pixel(c.centreX + c.radiusDrawn, c.centreY), 5);
    // For the centre at column 0 with radius 3 the pixel left of the outline would be column -4,
    // so that check is left out.
    if (c.centreX - c.radiusDrawn - 1 >= 0) {
      EXPECT_EQ(host_.Pixel(c.centreX - c.radiusDrawn - 1, c.centreY), 0);
    }
  }
}

TEST_F(GraphicsTest, ColoursAbove15DrawAs15) {
  Run([](Console& console) {
    console::SetScreenMode(console, 12);
    console::DrawCircle(console, 100, 100, 10, 17);
    // With no border colour given, the fill stops at its own colour.
    console::FloodFill(console, 100, 100, 200);
  });
  EXPECT_EQ(host_.Pixel(100, 90), 15);
  // The fill's own colour 200 is bounded by 15 too, so it stops at the outline.
  EXPECT_EQ(host_.Pixel(100, 100), 15);
  EXPECT_EQ(host_.Pixel(100, 80), 0);
}

TEST_F(GraphicsTest, BadArgumentsAndTheTextModeGiveIllegalFunctionCall) {
  // Besides the negative values, 40000 is past 32767, the largest signed 16-bit number.
  const std::vector<std::pair<std::string, std::function<void(Console&)>>> cases = {
      {"negative radius", [](Console& c) { console::DrawCircle(c, 10, 10, -1, 4); }},
      {"negative colour", [](Console& c) { console::DrawCircle(c, 10, 10, 5, -1); }},
      {"centre beyond 16 bits", [](Console& c) { console::DrawCircle(c, 40000, 10, 5, 4); }},
      {"negative fill colour", [](Console& c) { console::FloodFill(c, 10, 10, -2); }},
      {"negative border colour", [](Console& c) { console::FloodFill(c, 10, 10, 2, -1); }},
  };
  for (const auto& [name, callOfCase] : cases) {
    SCOPED_TRACE(name);
    // clang before 16 cannot capture a structured binding.
    const std::function<void(Console&)>& call = callOfCase;
    RunOutcome outcome = Run([&](Console& console) {
      // Each call follows a valid switch to a graphics mode, so the bad argument alone can end the
      // run.
      console::SetScreenMode(console, 12);
      call(console);
    });
    EXPECT_TRUE(EndedWithIllegalFunctionCall(outcome)) << outcome.report;
  }
  // The text mode has no pixels to draw on.
  EXPECT_TRUE(EndedWithIllegalFunctionCall(Run([](Console& c) {
    // The cases above left the host in mode 12, where this circle would succeed, so the switch
    // back to text is needed.
    console::SetScreenMode(c, 0);
    console::DrawCircle(c, 10, 10, 5, 4);
  })));
  EXPECT_TRUE(EndedWithIllegalFunctionCall(Run([](Console& c) {
    console::SetScreenMode(c, 0);
    console::FloodFill(c, 10, 10, 4);
  })));
}

TEST_F(GraphicsTest, ACircleBeyondTheCornerIsClippedAndItsFillPaintsNothing) {
  ASSERT_EQ(Run([](Console& console) {
              console::SetScreenMode(console, 9);
              console::DrawCircle(console, 640, 350, 50, 15);
              console::FloodFill(console, 640, 350, 15);
            }).kind,
            RunOutcome::Kind::kReturned);
  // The visible quarter of the outline: its left end and its top end inside the corner.
  EXPECT_EQ(VerticalExtent(15), std::make_pair(350 - 37, 349));
  EXPECT_EQ(host_.Pixel(639, 350 - 37), 15);
  // The outline's left end is at column 640 - 50 = 590, so columns up to 589 stay empty.
  EXPECT_EQ(CountPixels(host_, 15, 0, 0, 589, 349), 0);
  // The inside stays empty.
  EXPECT_EQ(host_.Pixel(639, 349), 0);
  EXPECT_EQ(host_.Pixel(620, 340), 0);
}

TEST_F(GraphicsTest, AFillFromInsideAnyOutlineStaysInside) {
  // A gap in the outline at any radius would let the paint leak out and stretch the painted box,
  // so each radius is tried in both modes. The largest circle still fits on the screen, so no side
  // is clipped.
  for (int16_t mode : {9, 12}) {
    for (int radius = 0; radius <= 60; ++radius) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " radius " << radius);
      Run([&](Console& console) {
        console::SetScreenMode(console, mode);
        console::DrawCircle(console, 200, 150, static_cast<float>(radius), 3);
        console::FloodFill(console, 200, 150, 3);
      });
      // The same scaling as for the circle: in mode 9 radius 60 gives 11348 / 256 = 44 lines and
      // radius 2 gives 502 / 256 = 1. Radius 0 gives 0, where the outline is the centre pixel
      // alone and the fill starts on its own border.
      const int reach = mode == 9 ? (radius * 187 + 128) / 256 : radius;
      EXPECT_EQ(host_.Pixel(200, 150), 3);
      const Box painted = BoundsOf(3);
      EXPECT_EQ(painted.left, 200 - radius);
      EXPECT_EQ(painted.right, 200 + radius);
      EXPECT_EQ(painted.top, 150 - reach);
      EXPECT_EQ(painted.bottom, 150 + reach);
    }
  }
}

TEST_F(GraphicsTest, AnEarlierOutlineOfTheFillColourStopsThePaint) {
  Run([](Console& console) {
    console::SetScreenMode(console, 9);
    // It spans columns 207 to 223, so the fill that starts at column 200 begins outside it and
    // must leave its inside black.
    console::DrawCircle(console, 215, 100, 8, 4);  // inside the big circle, off its centre
    console::DrawCircle(console, 200, 100, 40, 4);
    console::FloodFill(console, 200, 100, 4);
  });
  EXPECT_EQ(host_.Pixel(185, 100), 4);
  EXPECT_EQ(host_.Pixel(215, 100), 0);
  EXPECT_EQ(host_.Pixel(230, 100), 4);  // the paint goes round the small circle
  EXPECT_EQ(host_.Pixel(245, 100), 0);
  EXPECT_EQ(host_.Pixel(200, 140), 0);  // outside the big circle
}

TEST_F(GraphicsTest, AFillWithItsOwnBorderColourPaintsOverOtherColoursAndStops) {
  Run([](Console& console) {
    console::SetScreenMode(console, 12);
    console::DrawCircle(console, 100, 100, 20, 4);
    console::DrawCircle(console, 100, 100, 5, 2);  // the fill colour already inside
    console::FloodFill(console, 100, 100, 2, 4);
  });
  EXPECT_EQ(host_.Pixel(100, 100), 2);
  // This lies beyond the small circle, which ends at column 105. It is painted only if the fill
  // crosses pixels that already have its colour.
  EXPECT_EQ(host_.Pixel(115, 100), 2);
  EXPECT_EQ(host_.Pixel(120, 100), 4);
  EXPECT_EQ(host_.Pixel(121, 100), 0);
}

TEST_F(GraphicsTest, AFillFromTheBorderColourOrOffTheScreenPaintsNothing) {
  // Each of these fills returns having painted nothing: a run ended by one of them would leave
  // the same untouched pixels, so the run must end by returning.
  const RunOutcome outcome = Run([](Console& console) {
    console::SetScreenMode(console, 12);
    console::DrawCircle(console, 100, 100, 20, 4);
    console::FloodFill(console, 100, 80, 4);      // on the outline
    console::FloodFill(console, 100, 100, 5, 0);  // on black with black as the border
    // These three starts lie one pixel past the left, right and bottom edges.
    console::FloodFill(console, -1, 100, 6);
    console::FloodFill(console, 640, 100, 6);
    console::FloodFill(console, 100, 480, 6);
  });
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned) << outcome.report;
  EXPECT_EQ(host_.Pixel(100, 100), 0);
  // The corner is outside the circle, so it would show paint if an off-screen start were moved
  // onto the screen and filled from there.
  EXPECT_EQ(host_.Pixel(0, 0), 0);
}

TEST_F(GraphicsTest, AFillOfTheEmptyScreenReachesEveryEdge) {
  Run([](Console& console) {
    console::SetScreenMode(console, 12);
    console::FloodFill(console, 320, 240, 9);
  });
  // No border is in the way, so only the screen's edges stop the fill, and the full count includes
  // the corners.
  EXPECT_EQ(CountPixels(host_, 9, 0, 0, 639, 479), 640 * 480);
}

TEST(GraphicsMouse, ThePointerCellIsRoundedHalfToEven) {
  struct Case {
    int16_t pixel, cell;
  };
  // The cell is pixel / 8 + 1, rounded after the 1 is added: 4 gives 1.5 and so 2, 12 gives 2.5
  // and also 2, 20 gives 3.5 and so 4. Rounding before adding would put pixel 4 in cell 1. Pixel
  // 639 gives 80.875 and so 81, past an 80-column grid.
  for (const Case& c : {Case{0, 1}, Case{3, 1}, Case{4, 2}, Case{12, 2}, Case{13, 3}, Case{19, 3},
                        Case{20, 4}, Case{28, 4}, Case{639, 81}}) {
    SCOPED_TRACE(c.pixel);
    HeadlessHost host;
    host.MoveMouse(c.pixel, c.pixel);
    // No expected value is -1, so a result that was not written would show.
    int16_t row = -1, column = -1, pixelRow = -1, pixelColumn = -1;
    host.Run([&](Console& console) {
      // The last argument chooses the unit: 1 asks for text cells, 0 for pixels.
      console::GetMouseCell(console, row, column, 1);
      console::GetMouseCell(console, pixelRow, pixelColumn, 0);
    });
    EXPECT_EQ(row, c.cell);
    EXPECT_EQ(column, c.cell);
    EXPECT_EQ(pixelRow, c.pixel);
    EXPECT_EQ(pixelColumn, c.pixel);
  }
}

TEST(GraphicsMouse, WithoutADriverThePointerStaysAtTheCorner) {
  HeadlessSettings settings;
  settings.mouseInstalled = false;
  HeadlessHost host(settings);
  // With a driver this would give cells 14 and 26, so the expected corner shows that the move had
  // no effect.
  host.MoveMouse(100, 200);
  int16_t row = -1, column = -1, pixelRow = -1, pixelColumn = -1;
  host.Run([&](Console& console) {
    console::GetMouseCell(console, row, column, 1);
    console::GetMouseCell(console, pixelRow, pixelColumn, 0);
  });
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(pixelRow, 0);
  EXPECT_EQ(pixelColumn, 0);
}

// Every pixel line of the VGA mode gets its own colour, so a scroll shows where each line went.
uint8_t LineColor(int y) {
  // Gives 1 to 15 and not 0, so a painted line cannot pass for a blanked one. The colours repeat
  // every 15 lines, and neither a 14-line nor a 16-line scroll is a multiple of that, so a moved
  // line differs from the one it replaces.
  return static_cast<uint8_t>(y % 15 + 1);
}

TEST_F(GraphicsTest, ANewLineOnTheLastRowScrollsTheRegionByOneTextRowOfPixels) {
  Run([](Console& console) {
    console::SetScreenMode(console, 12);
    for (int y = 0; y < 480; ++y) console.display().FillPixelSpan(y, 0, 639, LineColor(y));
    console.LocateCursor(30, 1);
    console.PrintText("", true);
  });
  const pc::DisplayAdapter& display = host_.display();
  for (int y = 0; y < 448; ++y) {
    ASSERT_EQ(CountPixelsOnLine(host_, LineColor(y + 16), y), 640) << "line " << y;
  }
  for (int y = 448; y < 464; ++y) ASSERT_EQ(CountPixelsOnLine(host_, 0, y), 640) << "line " << y;
  for (int y = 464; y < 480; ++y) {
    ASSERT_EQ(CountPixelsOnLine(host_, LineColor(y), y), 640) << "line " << y;
  }
  // The cursor ends on the region's last row, not on row 30 where it began.
  EXPECT_EQ(display.cursorRow(), 29);
  EXPECT_EQ(display.cursorColumn(), 1);
}

TEST_F(GraphicsTest, TheEgaModeScrollsFourteenLinesAtATime) {
  Run([](Console& console) {
    console::SetScreenMode(console, 9);
    for (int y = 0; y < 350; ++y) console.display().FillPixelSpan(y, 0, 639, LineColor(y));
    console.LocateCursor(24, 1);
    console.PrintText("", true);
  });
  EXPECT_EQ(host_.Pixel(5, 0), LineColor(14));
  EXPECT_EQ(host_.Pixel(5, 321), LineColor(335));
  EXPECT_EQ(CountPixels(host_, 0, 0, 322, 639, 335), 640 * 14);
  EXPECT_EQ(host_.Pixel(5, 336), LineColor(336));
}

TEST_F(GraphicsTest, ClearingAGraphicsScreenFillsEveryPixelWithTheBackground) {
  Run([](Console& console) {
    console::SetScreenMode(console, 12);
    console::DrawCircle(console, 320, 240, 100, 14);
    // Moved to the far corner first, so that its return to row 1, column 1 can be seen.
    console.LocateCursor(30, 80);
    console.SetColor(15, 2);
    console.ClearScreen();
  });
  EXPECT_EQ(CountPixels(host_, 2, 0, 0, 639, 479), 640 * 480);
  EXPECT_EQ(host_.display().cursorRow(), 1);
  EXPECT_EQ(host_.display().cursorColumn(), 1);
}

TEST_F(GraphicsTest, TheCursorKeepsToTheModesTextGrid) {
  struct Case {
    int16_t mode, row;
    bool valid;
  };
  // Takes the last row of each graphics grid and the row after it: 30 and 31 in mode 12, 25 and 26
  // in mode 9. Row 26 is refused in text as well.
  for (const Case& c : {Case{12, 30, true}, Case{12, 31, false}, Case{9, 25, true},
                        Case{9, 26, false}, Case{0, 26, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " row " << c.row);
    RunOutcome outcome = Run([&](Console& console) {
      console::SetScreenMode(console, c.mode);
      console.LocateCursor(c.row, 80);
      console.PrintText("ab", false);  // wraps past column 80 onto the grid's next row
    });
    EXPECT_EQ(outcome.kind,
              c.valid ? RunOutcome::Kind::kReturned : RunOutcome::Kind::kProgramEnded);
  }
}

TEST_F(GraphicsTest, ThePictureVersionGrowsWithEveryChangeOfThePicture) {
  const pc::DisplayAdapter& display = host_.display();
  const std::vector<std::pair<std::string, std::function<void(Console&)>>> changes = {
      {"mode switch", [](Console& c) { console::SetScreenMode(c, 12); }},
      {"circle", [](Console& c) { console::DrawCircle(c, 10, 10, 5, 4); }},
      {"fill", [](Console& c) { console::FloodFill(c, 10, 10, 4); }},
      {"scroll",
       [](Console& c) {
         c.LocateCursor(30, 1);
         c.PrintText("", true);
       }},
      {"clear", [](Console& c) { c.ClearScreen(); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    const uint64_t before = display.pictureVersion();
    Run(change);
    // Only growth is required, so one change may raise the version by more than one.
    EXPECT_GT(display.pictureVersion(), before);
  }
  // Reading the mouse and moving the cursor touch no pixels, so here the version must stay exactly
  // the same.
  const uint64_t before = display.pictureVersion();
  Run([](Console& c) {
    int16_t row, column;
    console::GetMouseCell(c, row, column, 1);
    c.LocateCursor(5, 5);
  });
  EXPECT_EQ(display.pictureVersion(), before);
}

}  // namespace
