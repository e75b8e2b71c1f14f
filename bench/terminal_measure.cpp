// Drives the built shell on a pseudo-terminal and prints raw figures, one "name value" a line
// (bench/run repeats the runs and makes the table):
//   qpl1_terminal_measure idle SECONDS
//   qpl1_terminal_measure keys COUNT
//   qpl1_terminal_measure redraw [COLUMNS ROWS]
//   qpl1_terminal_measure session COUNT
//   qpl1_terminal_measure startup [asking]
//   qpl1_terminal_measure peer-startup
//   qpl1_terminal_measure saver COLUMNS ROWS SECONDS RUNS [symbols|kitty|sixels]
//   qpl1_terminal_measure slow-saver COLUMNS ROWS SECONDS RUNS PICTURES BYTES_PER_SECOND
//   qpl1_terminal_measure peer COLUMNS ROWS SECONDS
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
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

void MeasureRedraw(const std::string& qpl1, int columns, int rows) {
  MenuSession session(qpl1, columns, rows);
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

// To the first whole menu, and the memory it took; `asking`: without COLORTERM, so the colour
// questions go out in the start-up round trip too (the terminal answers only the last, the
// device attributes, as one that knows none of the others).
void MeasureStartup(const std::string& qpl1, bool asking) {
  MenuSession session(qpl1, kMenuColumns, kMenuRows);
  session.SetColorTermSaysTrueColor(!asking);
  const std::string suffix = asking ? "_asking" : "";
  Print("start_to_menu" + suffix + "_ms", Milliseconds(session.Start()));
  auto peak = PeakResidentKibibytes(session.pty().pid());
  if (!peak) throw std::runtime_error("the shell is gone");
  Print("menu_peak_memory" + suffix + "_kib", static_cast<double>(*peak));
}

// dialog, a menu program made for terminals, as the peer of the start and the memory: its menu of
// the five articles on the same kind of pseudo-terminal, to the last byte of its first
// screen, and the memory it holds then.
void MeasurePeerStartup() {
  constexpr std::string_view kLastItem = "Special - The Games of 1995";
  PtyTerminal pty(kMenuColumns, kMenuRows);
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  const auto started = Clock::now();
  pty.Start({"/usr/bin/dialog",
             "--title",
             "QUILLMOOR PLAYLETTER - Issue 1",
             "--menu",
             "Quillmoor Playletter Main Menu",
             "17",
             "76",
             "9",
             "1",
             "Featured Game - Ironveil: Last Ember",
             "2",
             "Sneak Previews - Nova Sovereign; Deepspace Ram",
             "3",
             "Editorial - Electronic Magazines",
             "4",
             "This Week's Flashback - Project: Snowcap",
             "5",
             std::string(kLastItem),
             "h",
             "Help!!",
             "r",
             "Run a DOS shell session",
             "s",
             "Screen saver",
             "x",
             "Exit Quillmoor Playletter"},
            directory.string(),
            {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
             {"TERM", "xterm-256color"},
             {"LANG", "C.UTF-8"},
             {"LC_ALL", "C.UTF-8"}},
            testing_support::BaseEnvironment::kEmpty);
  if (!pty.ReadUntil(kLastItem, kKeyTimeout)) throw std::runtime_error("dialog showed no menu");
  pty.ReadUntilQuiet(milliseconds(40), kKeyTimeout);
  Print("peer_start_to_menu_ms", Milliseconds(pty.lastArrival() - started));
  auto peak = PeakResidentKibibytes(pty.pid());
  if (!peak) throw std::runtime_error("dialog is gone");
  Print("peer_menu_peak_memory_kib", static_cast<double>(*peak));
  pty.Signal(SIGTERM);
  pty.Wait(std::chrono::seconds(2));
}

struct SaverRunFigures {
  SaverEffect effect;
  double framesPerSecond;
  double cpuPercent;
  double kibibytesPerSecond;
};

// Reads for `duration`, at most `bytesPerSecond` on average (0: as fast as the program writes),
// as a terminal does that draws slowly: the program's writes fill what the terminal holds.
void ReadAtRate(PtyTerminal& pty, Clock::duration duration, double bytesPerSecond) {
  if (bytesPerSecond <= 0) {
    pty.ReadFor(duration);
    return;
  }
  const auto started = Clock::now();
  const auto until = started + duration;
  const size_t before = pty.output().size();
  for (auto now = started; now < until; now = Clock::now()) {
    const double taken = static_cast<double>(pty.output().size() - before);
    const auto due = started + SecondsAsDuration(taken / bytesPerSecond);
    if (due > now) {
      std::this_thread::sleep_until(std::min(due, until));
      continue;
    }
    pty.ReadSome(until - now);
  }
}

// Counts the saver's passes while it lives: each pass rests in one poll until the next is due,
// which ends in a time-out (a poll that a frame going out ended is none).
class PassCounter {
 public:
  explicit PassCounter(pid_t pid)
      : log_(std::filesystem::temp_directory_path() / ("qpl1-passes-" + std::to_string(pid))) {
    started_ = Clock::now();
    strace_ = fork();
    if (strace_ == 0) {
      const std::string target = std::to_string(pid);
      execlp("strace", "strace", "-qq", "-e", "trace=ppoll", "-o", log_.c_str(), "-p",
             target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // strace attaches before its first line; a moment is enough.
    std::this_thread::sleep_for(milliseconds(200));
  }
  ~PassCounter() { Stop(); }

  // The passes a second since the counter started.
  double Stop() {
    const double elapsed = Seconds(Clock::now() - started_);
    if (strace_ > 0) {
      kill(strace_, SIGINT);
      waitpid(strace_, nullptr, 0);
      strace_ = -1;
    }
    std::ifstream log(log_);
    long passes = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.ends_with("= 0 (Timeout)")) ++passes;
    }
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
    return static_cast<double>(passes) / elapsed;
  }

 private:
  std::filesystem::path log_;
  pid_t strace_ = -1;
  Clock::time_point started_;
};

SaverRunFigures MeasureOneSaverRun(MenuSession& session, PictureTerminal pictures, double seconds,
                                   double bytesPerSecond = 0, double* passes = nullptr) {
  PtyTerminal& pty = session.pty();
  const size_t saverStart = pty.output().size();
  Type(pty, kStartSaver);
  ReadAtRate(pty, kSaverWarmUp, bytesPerSecond);
  std::optional<PassCounter> counter;
  if (passes) counter.emplace(pty.pid());
  const size_t windowStart = pty.output().size();
  const double cpuBefore = CpuSeconds(pty);
  const auto started = Clock::now();
  ReadAtRate(pty, SecondsAsDuration(seconds), bytesPerSecond);
  if (passes) *passes = counter->Stop();
  const double cpu = CpuSeconds(pty) - cpuBefore;
  const double elapsed = Seconds(Clock::now() - started);
  const std::string_view output = pty.output();
  const size_t windowEnd = output.size();
  const SaverOutputSummary window =
      SummariseSaverOutput(output.substr(windowStart, windowEnd - windowStart));
  const SaverOutputSummary whole =
      SummariseSaverOutput(output.substr(saverStart, windowEnd - saverStart));
  const SaverEffect effect =
      pictures == PictureTerminal::kSymbols
          ? EffectShown(whole)
          : EffectOfPixelFrames(output.substr(saverStart, windowEnd - saverStart));
  // Told before reading on: what comes next may move the output, and `output` with it.
  Type(pty, kAnyKey);
  session.AwaitMenu(windowEnd);
  const double framesPerSecond = window.frames / elapsed;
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

// The saver on a terminal that reads at most `bytesPerSecond`: its passes a second, which the
// host keeps at the saver's pace by skipping the frames the terminal cannot take yet.
void MeasureSlowSaver(const std::string& qpl1, int columns, int rows, double seconds, int runs,
                      PictureTerminal pictures, double bytesPerSecond) {
  MenuSession session(qpl1, columns, rows, pictures);
  session.Start();
  for (int run = 0; run < runs; ++run) {
    double passes = 0;
    const SaverRunFigures figures =
        MeasureOneSaverRun(session, pictures, seconds, bytesPerSecond, &passes);
    const std::string prefix = "slow_saver_" + std::string(EffectName(figures.effect));
    Print(prefix + "_passes_per_second", passes);
    Print(prefix + "_kib_per_second", figures.kibibytesPerSecond);
  }
}

// cmatrix, a screensaver made for terminals, on the same kind of pseudo-terminal: what the
// saver's figures are weighed against.
void MeasurePeer(int columns, int rows, double seconds) {
  PtyTerminal pty(columns, rows);
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  pty.Start({"/usr/bin/cmatrix"}, directory.string(),
            {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
             {"TERM", "xterm-256color"},
             {"LANG", "C.UTF-8"},
             {"LC_ALL", "C.UTF-8"}},
            testing_support::BaseEnvironment::kEmpty);
  pty.ReadFor(kSaverWarmUp);
  const size_t start = pty.output().size();
  const double cpuBefore = CpuSeconds(pty);
  const auto started = Clock::now();
  pty.ReadFor(SecondsAsDuration(seconds));
  const double cpu = CpuSeconds(pty) - cpuBefore;
  const double elapsed = Seconds(Clock::now() - started);
  Print("peer_cpu_percent", 100 * cpu / elapsed);
  Print("peer_kib_per_second", static_cast<double>(pty.output().size() - start) / 1024 / elapsed);
  pty.Write("q");
  pty.Wait(std::chrono::seconds(2));
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: qpl1_terminal_measure idle SECONDS | keys COUNT | redraw | session COUNT |\n"
      "       startup [asking] | peer-startup |\n"
      "       saver COLUMNS ROWS SECONDS RUNS [symbols|kitty|sixels] |\n"
      "       slow-saver COLUMNS ROWS SECONDS RUNS symbols|kitty|sixels BYTES_PER_SECOND |\n"
      "       peer COLUMNS ROWS SECONDS\n");
  return 2;
}

std::optional<PictureTerminal> PicturesNamed(const std::string& name) {
  if (name == "symbols") return PictureTerminal::kSymbols;
  if (name == "kitty") return PictureTerminal::kKitty;
  if (name == "sixels") return PictureTerminal::kSixels;
  return std::nullopt;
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
    MeasureRedraw(qpl1, kMenuColumns, kMenuRows);
  } else if (what == "redraw" && arguments.size() == 3) {
    MeasureRedraw(qpl1, std::stoi(arguments[1]), std::stoi(arguments[2]));
  } else if (what == "session" && arguments.size() == 2) {
    MeasureSession(qpl1, std::stoi(arguments[1]));
  } else if (what == "startup" && arguments.size() == 1) {
    MeasureStartup(qpl1, false);
  } else if (what == "startup" && arguments.size() == 2 && arguments[1] == "asking") {
    MeasureStartup(qpl1, true);
  } else if (what == "peer-startup" && arguments.size() == 1) {
    MeasurePeerStartup();
  } else if (what == "saver" && (arguments.size() == 5 || arguments.size() == 6)) {
    const std::optional<PictureTerminal> terminal =
        PicturesNamed(arguments.size() == 6 ? arguments[5] : "symbols");
    if (!terminal) return Usage();
    MeasureSaver(qpl1, std::stoi(arguments[1]), std::stoi(arguments[2]), std::stod(arguments[3]),
                 std::stoi(arguments[4]), *terminal);
  } else if (what == "slow-saver" && arguments.size() == 7) {
    const std::optional<PictureTerminal> terminal = PicturesNamed(arguments[5]);
    if (!terminal) return Usage();
    MeasureSlowSaver(qpl1, std::stoi(arguments[1]), std::stoi(arguments[2]),
                     std::stod(arguments[3]), std::stoi(arguments[4]), *terminal,
                     std::stod(arguments[6]));
  } else if (what == "peer" && arguments.size() == 4) {
    MeasurePeer(std::stoi(arguments[1]), std::stoi(arguments[2]), std::stod(arguments[3]));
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
