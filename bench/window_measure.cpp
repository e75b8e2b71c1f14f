// Drives `qpl1 --window` on an X server of its own (Xvfb) and prints raw figures, one
// "name value" a line (bench/run repeats the runs and makes the table):
//   qpl1_window_measure idle SECONDS
//   qpl1_window_measure keys COUNT
//   qpl1_window_measure startup
//   qpl1_window_measure saver SECONDS RUNS [WIDTHxHEIGHT]
//   qpl1_window_measure farewell
// (the saver on a display of that size, the window's own size the largest that fits it: 1600x1200
// gives 1440 x 1080, 640x480 the display's size; 1280x1024 and 1080 x 810 unless said)
// The program measured is this tree's qpl1, or $QPL1 when set.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figure_output.h"
#include "bench/process_stats.h"
#include "bench/saver_output.h"
#include "bench/window_session.h"
#include "hosts/desktop/sdl_window.h"
#include "pc/issue_files.h"

namespace bench {

namespace {

using Clock = WindowSession::Clock;
using std::chrono::duration;
using std::chrono::milliseconds;

// The window is left alone this long after its first menu, so that what start-up set going (the
// focus given, the first exposure) is over before an idle window is measured.
constexpr auto kSettle = milliseconds(1000);
// Keys are this far apart, as a person's are: each bar move is drawn before the next key.
constexpr auto kBetweenKeys = milliseconds(30);
// The saver's first frames are left out: the switch of mode and the whole first picture are no
// part of its steady pace.
constexpr auto kSaverWarmUp = milliseconds(500);
constexpr auto kFrameTimeout = std::chrono::seconds(2);
// The farewell stays two seconds; a window or a process that lingers far past it has a fault.
constexpr auto kFarewellTimeout = std::chrono::seconds(10);
// The circles effect fills its discs, which soon cover most of the picture; the bubbles effect
// draws outlines that scroll away, leaving it nearly all black.
constexpr double kCirclesLitShare = 0.5;

double CpuSeconds(const WindowSession& session) {
  auto seconds = ProcessRunSeconds(session.pid());
  if (!seconds) throw std::runtime_error("the program is gone");
  return *seconds;
}

long ContextSwitches(const WindowSession& session) {
  auto switches = ProcessContextSwitches(session.pid());
  if (!switches) throw std::runtime_error("the program is gone");
  return *switches;
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Idle(const std::string& qpl1, double seconds) {
  WindowSession session(qpl1);
  session.Start();
  session.CountFrames(kSettle);
  const double cpuBefore = CpuSeconds(session);
  const long switchesBefore = ContextSwitches(session);
  const auto span = std::chrono::duration_cast<Clock::duration>(duration<double>(seconds));
  const int frames = session.CountFrames(span);
  Print("window_idle_cpu_percent", (CpuSeconds(session) - cpuBefore) / seconds * 100);
  Print("window_idle_wakeups", static_cast<double>(ContextSwitches(session) - switchesBefore));
  Print("window_idle_frames", frames);
  return 0;
}

int Keys(const std::string& qpl1, int count) {
  WindowSession session(qpl1);
  session.Start();
  session.CountFrames(kSettle);
  std::vector<double> latencies;
  for (int i = 0; i < count; ++i) {
    // Down and Up in turn, so the bar moves every time between the first two articles.
    const auto sent = session.Press(i % 2 == 0 ? XK_Down : XK_Up);
    const std::optional<Clock::time_point> shown = session.AwaitFrame(kFrameTimeout);
    if (!shown) throw std::runtime_error("a bar move never reached the window");
    latencies.push_back(Milliseconds(*shown - sent));
    session.CountFrames(kBetweenKeys);
  }
  Print("window_key_median_ms", Median(latencies));
  Print("window_key_p95_ms", Percentile(latencies, 0.95));
  return 0;
}

int Startup(const std::string& qpl1) {
  WindowSession session(qpl1);
  Print("window_start_to_menu_ms", Milliseconds(session.Start()));
  return 0;
}

// Quits from the menu and times the end: the confirming key to the window's going (the farewell's
// stay), and the window's going to the process's end (nothing of the end should linger).
int Farewell(const std::string& qpl1) {
  WindowSession session(qpl1);
  // The quit puts the reader's settings away: without them the rename's error report would wait
  // for a key instead of the farewell.
  std::ofstream(session.directory() / pc::kReaderAtWork) << "settings";
  session.Start();
  session.CountFrames(kSettle);
  session.Press(XK_x);
  if (!session.AwaitFrame(kFrameTimeout)) throw std::runtime_error("the quit dialog never showed");
  session.CountFrames(kBetweenKeys);
  const auto confirmed = session.Press(XK_Return);
  const std::optional<Clock::time_point> gone = session.AwaitUnmap(kFarewellTimeout);
  if (!gone) throw std::runtime_error("the window stayed after the farewell");
  const std::optional<Clock::time_point> ended = session.AwaitExit(kFarewellTimeout);
  if (!ended) throw std::runtime_error("the process outlived its window");
  Print("window_farewell_shown_ms", Milliseconds(*gone - confirmed));
  Print("window_farewell_exit_after_window_ms", Milliseconds(*ended - *gone));
  return 0;
}

// The share of the picture's pixels that are not black.
double LitShare(const WindowPicture& picture) {
  const SDL_Rect place = host::PlacePicture(picture.width, picture.height);
  long lit = 0;
  for (int y = place.y; y < place.y + place.h; ++y) {
    for (int x = place.x; x < place.x + place.w; ++x) lit += picture.At(x, y) != 0 ? 1 : 0;
  }
  return static_cast<double>(lit) / std::max(1.0, static_cast<double>(place.w) * place.h);
}

int Saver(const std::string& qpl1, double seconds, int runs, int displayWidth, int displayHeight) {
  WindowSession session(qpl1, displayWidth, displayHeight);
  session.Start();
  session.CountFrames(kSettle);
  const auto span = std::chrono::duration_cast<Clock::duration>(duration<double>(seconds));
  for (int run = 0; run < runs; ++run) {
    session.Press(XK_s);
    session.CountFrames(kSaverWarmUp);
    const double cpuBefore = CpuSeconds(session);
    const auto from = Clock::now();
    const int frames = session.CountFrames(span);
    const double elapsed = Seconds(Clock::now() - from);
    const double cpu = CpuSeconds(session) - cpuBefore;
    const SaverEffect effect = LitShare(session.Capture()) >= kCirclesLitShare
                                   ? SaverEffect::kCircles
                                   : SaverEffect::kBubbles;
    const std::string prefix = "window_saver_" + std::string(EffectName(effect));
    Print(prefix + "_fps", frames / elapsed);
    Print(prefix + "_cpu_percent", cpu / elapsed * 100);
    session.Press(XK_space);
    session.AwaitMenu();
  }
  if (auto peak = PeakResidentKibibytes(session.pid())) {
    Print("window_peak_memory_kib", static_cast<double>(*peak));
  }
  return 0;
}

int Usage() {
  std::fputs(
      "usage: qpl1_window_measure idle SECONDS | keys COUNT | startup | saver SECONDS RUNS "
      "[WIDTHxHEIGHT] | farewell\n",
      stderr);
  return 2;
}

int Measure(const std::vector<std::string>& args) {
  // Another build or an installed program may be measured instead of this tree's.
  const char* other = std::getenv("QPL1");
  const std::string qpl1 = other != nullptr && *other != '\0' ? other : QPL1_BINARY;
  if (args.empty()) return Usage();
  const std::string& what = args[0];
  if (what == "idle" && args.size() == 2) return Idle(qpl1, std::stod(args[1]));
  if (what == "keys" && args.size() == 2) return Keys(qpl1, std::stoi(args[1]));
  if (what == "startup" && args.size() == 1) return Startup(qpl1);
  if (what == "farewell" && args.size() == 1) return Farewell(qpl1);
  if (what == "saver" && (args.size() == 3 || args.size() == 4)) {
    int width = 1280;
    int height = 1024;
    if (args.size() == 4 && std::sscanf(args[3].c_str(), "%dx%d", &width, &height) != 2) {
      return Usage();
    }
    return Saver(qpl1, std::stod(args[1]), std::stoi(args[2]), width, height);
  }
  return Usage();
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  try {
    return bench::Measure(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpl1_window_measure: %s\n", error.what());
    return 1;
  }
}
