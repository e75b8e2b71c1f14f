// Drives the built shell on a pseudo-terminal and prints raw figures, one "name value" a line
// (bench/run repeats the runs and makes the table):
//   qpl1_terminal_measure idle SECONDS
//   qpl1_terminal_measure keys COUNT
//   qpl1_terminal_measure redraw
//   qpl1_terminal_measure session COUNT
//   qpl1_terminal_measure startup
//   qpl1_terminal_measure saver COLUMNS ROWS SECONDS RUNS [symbols|kitty|sixels]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/figure_output.h"
#include "bench/menu_session.h"
#include "bench/process_stats.h"
#include "bench/saver_output.h"

namespace bench {

namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

constexpr int kMenuColumns = 80;
constexpr int kMenuRows = 25;
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kRunInterpreter = "r";
constexpr std::string_view kStartSaver = "s";
constexpr std::string_view kAnyKey = " ";
// The screen saver's first frames are left out of its rate: the switch of mode and the whole
// first picture are no part of its steady pace.
constexpr auto kSaverWarmUp = milliseconds(500);
constexpr auto kKeyTimeout = std::chrono::seconds(2);

double CpuSeconds(const PtyTerminal& pty) {
  auto seconds = ProcessCpuSeconds(pty.pid());
  if (!seconds) throw std::runtime_error("the shell is gone");
  return *seconds;
}

Clock::duration SecondsAsDuration(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(duration<double>(seconds));
}

void Type(PtyTerminal& pty, std::string_view keys) {
  if (!pty.Write(keys, kKeyTimeout)) throw std::runtime_error("the shell stopped reading keys");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The nearest-rank percentile.
double Percentile(std::vector<double> values, double percent) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(percent / 100 * values.size()));
  return values[std::max<size_t>(rank, 1) - 1];
}

void MeasureIdle(const std::string& qpl1, double seconds) {
  MenuSession session(qpl1, kMenuColumns, kMenuRows);
  session.Start();
  PtyTerminal& pty = session.pty();
  const size_t outputBefore = pty.output().size();
  const double cpuBefore = CpuSeconds(pty);
  const auto started = Clock::now();
  // Reading all along: the terminal's side of the pty must never fill up.
  pty.ReadFor(SecondsAsDuration(seconds));
  const double cpu = CpuSeconds(pty) - cpuBefore;
  Print("idle_cpu_percent", 100 * cpu / Seconds(Clock::now() - started));
  Print("idle_output_bytes", static_cast<double>(pty.output().size() - outputBefore));
}

// Down and Up in turn, so every key moves the bar; each key lands at a different point of the
// host's rest between polls.
void MeasureKeys(const std::string& qpl1, int count) {
  MenuSession session(qpl1, kMenuColumns, kMenuRows);
  session.Start();
  PtyTerminal& pty = session.pty();
  std::mt19937 chance(std::random_device{}());
  std::uniform_int_distribution<int> pauseMicroseconds(10000, 30000);
  std::vector<double> latencies;
  std::vector<double> bytes;
  for (int key = 0; key < count; ++key) {
    std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(chance)));
    pty.ReadSome(milliseconds(0));
    const size_t before = pty.output().size();
    const auto sent = Clock::now();
    Type(pty, key % 2 == 0 ? kDown : kUp);
    if (!pty.ReadBeyond(before, kKeyTimeout)) throw std::runtime_error("the bar did not move");
    latencies.push_back(Milliseconds(pty.lastArrival() - sent));
    pty.ReadUntilQuiet(milliseconds(5), kKeyTimeout);
    bytes.push_back(static_cast<double>(pty.output().size() - before));
  }
  Print("latency_median_ms", Median(latencies));
  Print("latency_p95_ms", Percentile(latencies, 95));
  Print("bar_move_bytes", Median(bytes));
}

void MeasureRedraw(const std::string& qpl1) {
  MenuSession session(qpl1, kMenuColumns, kMenuRows);
  session.Start();
  PtyTerminal& pty = session.pty();
  const std::string& output = pty.output();
  Print("start_to_menu_bytes", static_cast<double>(output.size()));
  Print("first_frame_bytes", static_cast<double>(output.size() - LastFullRedraw(output, 0)));
  const size_t before = output.size();
  Type(pty, kRunInterpreter);
  session.AwaitMenu(before);
  Print("command_round_trip_bytes", static_cast<double>(output.size() - before));
  Print("full_redraw_bytes", static_cast<double>(output.size() - LastFullRedraw(output, before)));
}

// `r` to the interactive interpreter's prompt, and the same interpreter started on its own, on a
// bare pseudo-terminal: the difference is what the shell adds to the session's start.
void MeasureSession(const std::string& qpl1, int count) {
  constexpr std::string_view kPrompt = "SESSION> ";
  MenuSession session(qpl1, kMenuColumns, kMenuRows);
  session.SetInterpreter("/bin/sh");
  session.Start();
  PtyTerminal& pty = session.pty();
  std::vector<double> latencies;
  for (int round = 0; round < count; ++round) {
    pty.ReadUntilQuiet(milliseconds(50), kKeyTimeout);
    const size_t before = pty.output().size();
    const auto sent = Clock::now();
    Type(pty, kRunInterpreter);
    if (!pty.ReadUntilAfter(before, kPrompt, kKeyTimeout)) {
      throw std::runtime_error("the session's prompt did not come");
    }
    latencies.push_back(Milliseconds(pty.lastArrival() - sent));
    const size_t ending = pty.output().size();
    Type(pty, "exit\r");
    session.AwaitMenu(ending);
  }
  Print("session_prompt_median_ms", Median(latencies));

  std::vector<double> alone;
  for (int round = 0; round < count; ++round) {
    PtyTerminal bare(kMenuColumns, kMenuRows);
    const auto started = Clock::now();
    bare.Start({"/bin/sh", "-i"}, "/", {{"PS1", std::string(kPrompt)}, {"PATH", "/usr/bin:/bin"}},
               testing_support::BaseEnvironment::kEmpty);
    if (!bare.ReadUntilAfter(0, kPrompt, kKeyTimeout)) {
      throw std::runtime_error("the interpreter alone gave no prompt");
    }
    alone.push_back(Milliseconds(bare.lastArrival() - started));
    bare.Signal(SIGKILL);
    bare.Wait(kKeyTimeout);
  }
  Print("interpreter_alone_prompt_median_ms", Median(alone));
}

void MeasureStartup(const std::string& qpl1) {
  MenuSession session(qpl1, kMenuColumns, kMenuRows);
  Print("start_to_menu_ms", Milliseconds(session.Start()));
}

struct SaverRunFigures {
  SaverEffect effect;
  double framesPerSecond;
  double cpuPercent;
  double kibibytesPerSecond;
};

SaverRunFigures MeasureOneSaverRun(MenuSession& session, PictureTerminal pictures, double seconds) {
  PtyTerminal& pty = session.pty();
  const size_t saverStart = pty.output().size();
  Type(pty, kStartSaver);
  pty.ReadFor(kSaverWarmUp);
  const size_t windowStart = pty.output().size();
  const double cpuBefore = CpuSeconds(pty);
  const auto started = Clock::now();
  pty.ReadFor(SecondsAsDuration(seconds));
  const double cpu = CpuSeconds(pty) - cpuBefore;
  const double elapsed = Seconds(Clock::now() - started);
  const std::string_view output = pty.output();
  const size_t windowEnd = output.size();
  const SaverOutputSummary window =
      SummariseSaverOutput(output.substr(windowStart, windowEnd - windowStart));
  const SaverOutputSummary whole =
      SummariseSaverOutput(output.substr(saverStart, windowEnd - saverStart));
  Type(pty, kAnyKey);
  session.AwaitMenu(windowEnd);
  const double framesPerSecond = window.frames / elapsed;
  const SaverEffect effect =
      pictures == PictureTerminal::kSymbols
          ? EffectShown(whole)
          : EffectOfPixelFrames(output.substr(saverStart, windowEnd - saverStart));
  return {effect, framesPerSecond, 100 * cpu / elapsed,
          static_cast<double>(windowEnd - windowStart) / 1024 / elapsed};
}

// The saver picks its effect at random each time it starts; every run says which one it saw.
void MeasureSaver(const std::string& qpl1, int columns, int rows, double seconds, int runs,
                  PictureTerminal pictures) {
  MenuSession session(qpl1, columns, rows, pictures);
  session.Start();
  for (int run = 0; run < runs; ++run) {
    const SaverRunFigures figures = MeasureOneSaverRun(session, pictures, seconds);
    const std::string prefix = "saver_" + std::string(EffectName(figures.effect));
    Print(prefix + "_fps", figures.framesPerSecond);
    Print(prefix + "_cpu_percent", figures.cpuPercent);
    Print(prefix + "_kib_per_second", figures.kibibytesPerSecond);
  }
  auto peak = PeakResidentKibibytes(session.pty().pid());
  if (!peak) throw std::runtime_error("the shell is gone");
  Print("peak_memory_kib", static_cast<double>(*peak));
}

int Usage() {
  std::fprintf(stderr,
               "usage: qpl1_terminal_measure idle SECONDS | keys COUNT | redraw | session COUNT |\n"
               "       startup |\n"
               "       saver COLUMNS ROWS SECONDS RUNS [symbols|kitty|sixels]\n");
  return 2;
}

int Main(const std::vector<std::string>& arguments) {
  const std::string qpl1 = QPL1_BINARY;
  if (arguments.empty()) return Usage();
  const std::string& what = arguments[0];
  if (what == "idle" && arguments.size() == 2) {
    MeasureIdle(qpl1, std::stod(arguments[1]));
  } else if (what == "keys" && arguments.size() == 2) {
    MeasureKeys(qpl1, std::stoi(arguments[1]));
  } else if (what == "redraw" && arguments.size() == 1) {
    MeasureRedraw(qpl1);
  } else if (what == "session" && arguments.size() == 2) {
    MeasureSession(qpl1, std::stoi(arguments[1]));
  } else if (what == "startup" && arguments.size() == 1) {
    MeasureStartup(qpl1);
  } else if (what == "saver" && (arguments.size() == 5 || arguments.size() == 6)) {
    const std::string pictures = arguments.size() == 6 ? arguments[5] : "symbols";
    PictureTerminal terminal = PictureTerminal::kSymbols;
    if (pictures == "kitty") {
      terminal = PictureTerminal::kKitty;
    } else if (pictures == "sixels") {
      terminal = PictureTerminal::kSixels;
    } else if (pictures != "symbols") {
      return Usage();
    }
    MeasureSaver(qpl1, std::stoi(arguments[1]), std::stoi(arguments[2]), std::stod(arguments[3]),
                 std::stoi(arguments[4]), terminal);
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  try {
    return bench::Main({argv + 1, argv + argc});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpl1_terminal_measure: %s\n", error.what());
    return 1;
  }
}
