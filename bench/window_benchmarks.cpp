// The window host's drawing, without a window: the PC's display through its fonts into an
// indexed frame, as every changed picture is.
#include <benchmark/benchmark.h>

#include "console/graphics.h"
#include "hosts/desktop/pc_fonts.h"
#include "hosts/headless/headless_host.h"
#include "pc/display_renderer.h"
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

// Start-up's share: the text font found and rasterised.
void LoadTextFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(host::LoadTextFont());
}
BENCHMARK(LoadTextFont)->Unit(benchmark::kMillisecond);

}  // namespace
