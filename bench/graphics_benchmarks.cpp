// The drawing the screen saver does on every pass, on the in-memory PC alone.
#include <benchmark/benchmark.h>

#include "console/graphics.h"
#include "hosts/headless/headless_host.h"

namespace {

constexpr int16_t kCirclesMode = 9;
constexpr int16_t kBubblesMode = 12;
constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 175.0f;
constexpr float kRadius = 50.0f;
constexpr int16_t kBorderColor = 15;

void DrawCircleRadius50Mode9(benchmark::State& state) {
  host::HeadlessHost headless;
  console::Console& console = headless.console();
  console::SetScreenMode(console, kCirclesMode);
  int16_t color = 1;
  for (auto _ : state) {
    console::DrawCircle(console, kCentreX, kCentreY, kRadius, color);
    color = static_cast<int16_t>(color % 15 + 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DrawCircleRadius50Mode9)->Unit(benchmark::kMicrosecond);

void FloodFillDiscRadius50(benchmark::State& state) {
  host::HeadlessHost headless;
  console::Console& console = headless.console();
  console::SetScreenMode(console, kCirclesMode);
  console::DrawCircle(console, kCentreX, kCentreY, kRadius, kBorderColor);
  // Two fill colours in turn, so that every fill paints the whole disc afresh.
  int16_t fill = 1;
  for (auto _ : state) {
    console::FloodFill(console, static_cast<int16_t>(kCentreX), static_cast<int16_t>(kCentreY),
                       fill, kBorderColor);
    fill = fill == 1 ? 2 : 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FloodFillDiscRadius50)->Unit(benchmark::kMicrosecond);

// The bubbles' scroll: an empty line printed on the last text row moves all 480 lines up 16.
void TextRowScrollMode12(benchmark::State& state) {
  host::HeadlessHost headless;
  console::Console& console = headless.console();
  console::SetScreenMode(console, kBubblesMode);
  console::DrawCircle(console, kCentreX, 430.0f, 30.0f, kBorderColor);
  for (auto _ : state) {
    console.LocateCursor(30, 1);
    console.PrintText("", true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(TextRowScrollMode12)->Unit(benchmark::kMicrosecond);

}  // namespace
