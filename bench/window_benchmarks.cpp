// The window host's drawing, without a window: the PC's display through its fonts into an
// indexed frame, as every changed picture is.
#include <benchmark/benchmark.h>

#include "console/graphics.h"
#include "hosts/desktop/pc_fonts.h"
#include "hosts/headless/headless_host.h"
#include "pc/display_renderer.h"
#include "pc/frame_updater.h"
#include "shell/main_menu.h"

namespace {

// The menu's screen, as the window shows it after start.
std::vector<pc::TextCell> MenuCells() {
  host::HeadlessHost headless;
  std::vector<pc::TextCell> cells;
  headless.Then([&] { cells = headless.Snapshot(); });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  return cells;
}

void RenderMenuTextFrame(benchmark::State& state) {
  const pc::DisplayRenderer renderer(host::LoadTextFont());
  const std::vector<pc::TextCell> cells = MenuCells();
  pc::IndexedFrame frame;
  for (auto _ : state) {
    renderer.RenderText(cells, {}, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RenderMenuTextFrame)->Unit(benchmark::kMicrosecond);

void RenderBubblesGraphicsFrame(benchmark::State& state) {
  const pc::DisplayRenderer renderer(host::LoadTextFont());
  host::HeadlessHost headless;
  console::SetScreenMode(headless.console(), 12);
  pc::IndexedFrame frame;
  for (auto _ : state) {
    renderer.Render(headless.display(), {}, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RenderBubblesGraphicsFrame)->Unit(benchmark::kMicrosecond);

// A frame brought up to date the way the window does it: the bar moves between articles 1 and 2,
// so only the two rows it rewrote are drawn each time.
void UpdateFrameForABarMove(benchmark::State& state) {
  const pc::DisplayRenderer renderer(host::LoadTextFont());
  host::HeadlessHost headless;
  std::vector<pc::TextCell> down;
  headless.Extended(pc::scan::kDown).Then([&] { down = headless.Snapshot(); });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  const std::vector<pc::TextCell> menu = MenuCells();
  pc::FrameUpdater updater(renderer);
  pc::DisplayAdapter display;
  updater.Update(display, {.overlay = menu});
  bool barDown = false;
  uint64_t pixels = 0;
  for (auto _ : state) {
    barDown = !barDown;
    updater.Update(display, {.overlay = barDown ? down : menu});
    pixels = updater.pixelsDrawn();
    benchmark::DoNotOptimize(updater.frame().pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels_drawn"] = static_cast<double>(pixels);
}
BENCHMARK(UpdateFrameForABarMove)->Unit(benchmark::kMicrosecond);

// The same in a graphics mode: a disc's pixels copied, not the picture's.
void UpdateFrameForOneDisc(benchmark::State& state) {
  const pc::DisplayRenderer renderer(host::LoadTextFont());
  host::HeadlessHost headless;
  console::Console& console = headless.console();
  console::SetScreenMode(console, 9);
  pc::FrameUpdater updater(renderer);
  updater.Update(headless.pc().display, {});
  int16_t color = 1;
  uint64_t pixels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    color = static_cast<int16_t>(color % 15 + 1);
    console::DrawCircle(console, 320, 175, 50, color);
    console::FloodFill(console, 320, 175, color);
    state.ResumeTiming();
    updater.Update(headless.pc().display, {});
    pixels = updater.pixelsDrawn();
    benchmark::DoNotOptimize(updater.frame().pixels.data());
  }
  state.counters["pixels_drawn"] = static_cast<double>(pixels);
}
BENCHMARK(UpdateFrameForOneDisc)->Unit(benchmark::kMicrosecond);

// Start-up's share: the text font found and rasterised.
void LoadTextFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(host::LoadTextFont());
}
BENCHMARK(LoadTextFont)->Unit(benchmark::kMillisecond);

}  // namespace
