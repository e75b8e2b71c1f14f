// What the terminal host does to put a screen on the terminal: a graphics frame of symbols from
// the picture, and the text writer's update for a bar move in the menu.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "console/graphics.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/graphics_frame.h"
#include "hosts/terminal/output_writer.h"
#include "pc/bios_key.h"
#include "shell/main_menu.h"

namespace {

constexpr int16_t kCirclesMode = 9;
constexpr host::GraphicsOutputSettings kSymbols{};

// A circles picture some seconds into the saver: filled discs all over the screen.
void DrawFilledCircle(console::Console& console, std::mt19937& chance) {
  std::uniform_int_distribution<int> x(1, 640);
  std::uniform_int_distribution<int> y(1, 350);
  std::uniform_int_distribution<int> radius(1, 50);
  std::uniform_int_distribution<int> color(1, 15);
  const auto centreX = static_cast<int16_t>(x(chance));
  const auto centreY = static_cast<int16_t>(y(chance));
  const auto paint = static_cast<int16_t>(color(chance));
  console::DrawCircle(console, centreX, centreY, static_cast<float>(radius(chance)), paint);
  console::FloodFill(console, centreX, centreY, paint);
}

void DrawCirclesPicture(console::Console& console, std::mt19937& chance) {
  console::SetScreenMode(console, kCirclesMode);
  for (int circle = 0; circle < 300; ++circle) DrawFilledCircle(console, chance);
}

// A whole frame, as after a resize or on entering the saver.
void WholeGraphicsFrame(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  host::HeadlessHost headless;
  std::mt19937 chance(1);
  DrawCirclesPicture(headless.console(), chance);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string frame =
        host::RenderGraphicsFrame(headless.display(), columns, rows, kSymbols);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(WholeGraphicsFrame)
    ->ArgNames({"columns", "rows"})
    ->Args({80, 25})
    ->Args({200, 60})
    ->Unit(benchmark::kMicrosecond);

// The saver's usual frame: one more filled circle since the last, only the changed cells sent.
void NextGraphicsFrame(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  host::HeadlessHost headless;
  std::mt19937 chance(1);
  DrawCirclesPicture(headless.console(), chance);
  host::GraphicsFrame frame;
  frame.Render(headless.pc().display, columns, rows, kSymbols);
  size_t bytes = 0;
  size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DrawFilledCircle(headless.console(), chance);
    state.ResumeTiming();
    const std::string update = frame.Render(headless.pc().display, columns, rows, kSymbols);
    bytes += update.size();
    ++frames;
    benchmark::DoNotOptimize(update.data());
  }
  state.counters["bytes"] = frames ? static_cast<double>(bytes) / static_cast<double>(frames) : 0;
}
BENCHMARK(NextGraphicsFrame)
    ->ArgNames({"columns", "rows"})
    ->Args({80, 25})
    ->Args({200, 60})
    ->Unit(benchmark::kMicrosecond);

// The menu as first drawn, and after Down moved the bar to the second article.
struct MenuScreens {
  std::vector<pc::TextCell> first;
  std::vector<pc::TextCell> barMoved;
};

MenuScreens TakeMenuScreens() {
  host::HeadlessHost headless;
  MenuScreens screens;
  headless.Then([&] { screens.first = headless.Snapshot(); }).Extended(pc::scan::kDown).Then([&] {
    screens.barMoved = headless.Snapshot();
  });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  return screens;
}

void OutputWriterBarMove(benchmark::State& state) {
  const MenuScreens screens = TakeMenuScreens();
  host::OutputWriter writer({.colorDepth = host::ColorDepth::kTrueColor, .utf8 = true});
  writer.Update(screens.first);
  bool moved = false;
  size_t bytes = 0;
  for (auto _ : state) {
    // Down and Up in turn: every update is one bar move.
    moved = !moved;
    const std::string update = writer.Update(moved ? screens.barMoved : screens.first);
    bytes = update.size();
    benchmark::DoNotOptimize(update.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(OutputWriterBarMove)->Unit(benchmark::kMicrosecond);

}  // namespace
