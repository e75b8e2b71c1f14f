// Readers over SSH at once, through Debian's sshd with the project's drop-in on 127.0.0.1, each on
// a pseudo-terminal of its own with Debian's ssh -tt; prints raw figures, one "name value" a line:
//   qpl1_ssh_load READERS AT_ONCE SAVER_SECONDS
// At most AT_ONCE readers are starting at any moment. Once every reader shows its menu, the idle
// readers are weighed (PSS of our processes and of sshd's, CPU over 10 s); then each opens an
// article, pages, runs the saver for SAVER_SECONDS and quits; then what is left is counted.
// `ssh HOST true` through the same server is timed beside: the forced command ends at once when
// the client asks for exactly `true`.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <mutex>
#include <semaphore>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_output.h"
#include "bench/process_stats.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/ssh_server.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using testing_support::PtyTerminal;
using testing_support::ShellQuoted;
using testing_support::SshServer;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kMenu = "Main Menu";
constexpr std::string_view kArticle = "FEATURED GAME";
constexpr std::string_view kQuitQuestion = "Are you sure";
constexpr std::string_view kPageDown = "\x1b[6~";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr std::string_view kDeviceAttributes = "\x1b[?62;22c";
constexpr int kMostAtOnce = 20;
constexpr int kRetries = 20;
constexpr auto kIdleSeconds = std::chrono::seconds(10);
constexpr auto kStepTimeout = std::chrono::seconds(60);

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double percent) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(percent / 100 * values.size()));
  return values[std::max<size_t>(rank, 1) - 1];
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The proportional set size of a process, in KiB (0 once it is gone).
long PssKibibytes(pid_t pid) {
  std::istringstream rollup(ReadWhole("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Pss:")) return std::stol(line.substr(4));
  }
  return 0;
}

// sshd's processes for the connections, split into ours (run from the build tree) and sshd's own
// (its session processes and the shells it starts).
struct ServerProcesses {
  std::vector<pid_t> ours, sshds;
};
ServerProcesses Split(const SshServer& server, const fs::path& buildTree) {
  ServerProcesses split;
  for (pid_t pid : server.Sessions()) {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) continue;
    (exe.string().starts_with(buildTree.string() + "/") ? split.ours : split.sshds).push_back(pid);
  }
  return split;
}

double RunSeconds(const std::vector<pid_t>& pids) {
  double total = 0;
  for (pid_t pid : pids) total += ProcessRunSeconds(pid).value_or(0);
  return total;
}

long TotalPss(const std::vector<pid_t>& pids) {
  long total = 0;
  for (pid_t pid : pids) total += PssKibibytes(pid);
  return total;
}

// The directories below /tmp and $XDG_RUNTIME_DIR that our processes stand in or hold open: the
// guests' working copies.
std::set<fs::path> WorkingCopies(const std::vector<pid_t>& ours) {
  std::set<fs::path> copies;
  for (pid_t pid : ours) {
    const fs::path process = "/proc/" + std::to_string(pid);
    std::vector<fs::path> held;
    std::error_code error;
    held.push_back(fs::read_symlink(process / "cwd", error));
    for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
      std::error_code linkError;
      held.push_back(fs::read_symlink(entry.path(), linkError));
    }
    for (const fs::path& path : held) {
      std::error_code kindError;
      const std::string name = path.string();
      if ((name.starts_with("/tmp/") || name.starts_with("/run/user/")) &&
          fs::is_directory(path, kindError)) {
        copies.insert(path);
      }
    }
  }
  return copies;
}

// `ssh HOST true` through the server, timed from start to end; nothing when it failed.
std::optional<double> TimeSshTrue(const SshServer& server) {
  const std::vector<std::string> words = server.Client({"-T"});
  std::vector<std::string> command = words;
  command.push_back("true");
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return Milliseconds(Clock::now() - start);
}

struct Reader {
  std::unique_ptr<PtyTerminal> terminal;
  double startToMenuMs = NAN;
  int refusals = 0;
  bool sawMenu = false;
  bool finished = false;
  std::string failure;
};

void Expect(PtyTerminal& terminal, std::string_view text, size_t from, const char* step) {
  if (!terminal.ReadUntilAfter(from, text, kStepTimeout)) {
    throw std::runtime_error(std::string("no ") + step);
  }
}

// Starts the reader's client, again when sshd refused it, until its menu shows.
void StartReader(Reader& reader, const SshServer& server, std::mutex& starting) {
  for (int attempt = 0; attempt <= kRetries; ++attempt) {
    const auto start = Clock::now();
    reader.terminal = std::make_unique<PtyTerminal>(80, 25);
    {
      std::lock_guard lock(starting);
      reader.terminal->Start(server.Client({"-tt"}), "/",
                             {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}},
                             testing_support::BaseEnvironment::kEmpty);
    }
    // Until the menu shows, or the client ends: sshd drops a login beyond MaxStartups before
    // it begins, and the client ends with 255.
    // The start's questions are answered as every terminal answers the device attributes query,
    // so the start is not held up by the wait for an answer a real terminal gives at once.
    std::optional<int> status;
    bool answered = false;
    while (Clock::now() - start < kStepTimeout) {
      if (!answered &&
          reader.terminal->output().find(kDeviceAttributesQuery) != std::string::npos) {
        reader.terminal->Write(kDeviceAttributes);
        answered = true;
      }
      if (reader.terminal->ReadUntil(kMenu, std::chrono::milliseconds(answered ? 100 : 5))) {
        reader.startToMenuMs = Milliseconds(Clock::now() - start);
        reader.sawMenu = true;
        return;
      }
      if ((status = reader.terminal->Wait(std::chrono::milliseconds(0)))) break;
    }
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 255) {
      throw std::runtime_error("no menu: " + reader.terminal->output().substr(0, 200));
    }
    ++reader.refusals;
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + 100 * attempt));
  }
  throw std::runtime_error("refused every time");
}

void ReadAndQuit(Reader& reader, std::chrono::seconds saverTime) {
  PtyTerminal& terminal = *reader.terminal;
  size_t from = terminal.OutputSize();
  terminal.Write("\r");
  Expect(terminal, kArticle, from, "article");
  for (int page = 0; page < 3; ++page) {
    terminal.Write(kPageDown);
    terminal.ReadUntilQuiet(std::chrono::milliseconds(100), std::chrono::seconds(2));
  }
  from = terminal.OutputSize();
  terminal.Write("\x1b");
  Expect(terminal, kMenu, from, "menu after the article");
  terminal.Write("s");
  terminal.ReadFor(saverTime);
  from = terminal.OutputSize();
  terminal.Write(" ");
  Expect(terminal, kMenu, from, "menu after the saver");
  from = terminal.OutputSize();
  terminal.Write("x");
  Expect(terminal, kQuitQuestion, from, "quit question");
  terminal.Write("\r");
  const std::optional<int> status = terminal.Wait(kStepTimeout);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    throw std::runtime_error("the client did not end with status 0");
  }
  reader.finished = true;
}

bool GuestModeBuilt() {
  const std::string command =
      ShellQuoted(QPL1_BINARY) + " --guest /nonexistent </dev/null 2>&1 | grep -q 'unknown option'";
  return std::system(command.c_str()) != 0;
}

int Measure(int readerCount, int atOnce, int saverSeconds) {
  const fs::path buildTree = fs::path(QPL1_BINARY).parent_path().parent_path();
  const fs::path issue = buildTree / "share/qpl1/issue1";
  const bool guest = GuestModeBuilt();
  char pattern[] = "/tmp/qpl1-ssh-load.XXXXXX";
  const fs::path scratch = mkdtemp(pattern);
  // Without the guest mode (before it is built): the terminal host on a copy of its own.
  const std::string serve =
      guest ? "exec " + ShellQuoted(QPL1_BINARY) + " --guest " + ShellQuoted(issue.string())
            : "d=$(mktemp -d /tmp/qpl1-ssh-load-copy.XXXXXX) && cp -r " +
                  ShellQuoted(issue.string()) + "/. \"$d\" && cd \"$d\" && COMSPEC=/bin/sh " +
                  ShellQuoted(QPL1_BINARY) + "; rm -rf \"$d\"";
  std::ofstream(scratch / "forced.sh") << "[ \"$SSH_ORIGINAL_COMMAND\" = true ] && exit 0\n"
                                       << serve << "\n";
  std::fprintf(stderr, "qpl1_ssh_load: %d readers, %d starting at once, %s\n", readerCount, atOnce,
               guest ? "qpl1 --guest" : "the terminal host (no guest mode in this build)");
  Print("guest_mode", guest ? 1 : 0);

  SshServer server("/bin/sh " + ShellQuoted((scratch / "forced.sh").string()));

  std::vector<double> sshTrue;
  for (int run = 0; run < 10; ++run) {
    if (auto ms = TimeSshTrue(server)) sshTrue.push_back(*ms);
  }
  Print("ssh_true_median_ms", Median(sshTrue));
  // One reader alone, start to menu, the same number of times.
  std::vector<double> alone;
  std::mutex aloneStarting;
  for (int run = 0; run < 10; ++run) {
    Reader reader;
    StartReader(reader, server, aloneStarting);
    alone.push_back(reader.startToMenuMs);
    reader.terminal->Hangup();
    reader.terminal->Wait(std::chrono::seconds(10));
  }
  Print("start_to_menu_alone_median_ms", Median(alone));

  std::vector<std::unique_ptr<Reader>> readers;
  for (int i = 0; i < readerCount; ++i) readers.push_back(std::make_unique<Reader>());
  std::counting_semaphore<kMostAtOnce> slots(std::min(atOnce, kMostAtOnce));
  std::mutex starting;
  std::latch atMenu(readerCount);
  std::latch go(1);
  std::vector<std::thread> threads;
  const auto startAll = Clock::now();
  for (auto& slot : readers) {
    Reader& reader = *slot;
    threads.emplace_back([&] {
      try {
        slots.acquire();
        try {
          StartReader(reader, server, starting);
        } catch (...) {
          slots.release();
          throw;
        }
        slots.release();
      } catch (const std::exception& error) {
        reader.failure = error.what();
      }
      atMenu.count_down();
      go.wait();
      if (!reader.sawMenu) return;
      try {
        ReadAndQuit(reader, std::chrono::seconds(saverSeconds));
      } catch (const std::exception& error) {
        reader.failure = error.what();
      }
    });
  }
  atMenu.wait();
  const double allAtMenuSeconds = Seconds(Clock::now() - startAll);

  std::vector<double> startToMenu;
  int sawMenu = 0, refusals = 0;
  for (const auto& reader : readers) {
    if (reader->sawMenu) ++sawMenu, startToMenu.push_back(reader->startToMenuMs);
    refusals += reader->refusals;
  }
  Print("readers", readerCount);
  Print("readers_at_menu", sawMenu);
  Print("sshd_refusals_retried", refusals);
  // What sshd says of them: each a login dropped past MaxStartups.
  const std::string log = server.Log();
  int pastMaxStartups = 0;
  for (size_t at = log.find("past MaxStartups"); at != std::string::npos;
       at = log.find("past MaxStartups", at + 1)) {
    ++pastMaxStartups;
  }
  Print("sshd_dropped_past_maxstartups", pastMaxStartups);
  Print("all_at_menu_s", allAtMenuSeconds);
  Print("start_to_menu_median_ms", Median(startToMenu));
  Print("start_to_menu_p95_ms", Percentile(startToMenu, 95));

  // The idle readers: memory and processor time of our processes and of sshd's.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ServerProcesses idle = Split(server, buildTree);
  const std::set<fs::path> copies = WorkingCopies(idle.ours);
  const double oursBefore = RunSeconds(idle.ours), sshdsBefore = RunSeconds(idle.sshds);
  const auto idleStart = Clock::now();
  std::this_thread::sleep_for(kIdleSeconds);
  const double idleSeconds = Seconds(Clock::now() - idleStart);
  Print("our_processes", static_cast<double>(idle.ours.size()));
  Print("sshd_processes", static_cast<double>(idle.sshds.size()));
  Print("idle_pss_per_reader_kib", static_cast<double>(TotalPss(idle.ours)) / sawMenu);
  Print("sshd_pss_per_reader_kib", static_cast<double>(TotalPss(idle.sshds)) / sawMenu);
  Print("idle_cpu_percent_all_readers", (RunSeconds(idle.ours) - oursBefore) / idleSeconds * 100);
  Print("sshd_idle_cpu_percent", (RunSeconds(idle.sshds) - sshdsBefore) / idleSeconds * 100);

  // Every reader reads, pages, runs the saver and quits, all at once.
  const auto loadStart = Clock::now();
  go.count_down();
  // The saver's processor time, all readers together, while every saver runs.
  if (saverSeconds >= 6) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double before = RunSeconds(idle.ours);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(saverSeconds - 5));
    Print("saver_cpu_percent_all_readers",
          (RunSeconds(idle.ours) - before) / Seconds(Clock::now() - from) * 100);
  }
  for (std::thread& thread : threads) thread.join();
  int finished = 0;
  for (const auto& reader : readers) {
    finished += reader->finished;
    if (!reader->failure.empty())
      std::fprintf(stderr, "qpl1_ssh_load: %s\n", reader->failure.c_str());
  }
  Print("readers_finished", finished);
  Print("active_seconds", Seconds(Clock::now() - loadStart));

  // What is left: processes, sshd sessions, working copies.
  const auto settle = Clock::now() + std::chrono::seconds(10);
  while (!server.Sessions().empty() && Clock::now() < settle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int copiesLeft = 0;
  for (const fs::path& copy : copies) copiesLeft += fs::exists(copy);
  Print("working_copies_seen", static_cast<double>(copies.size()));
  Print("left_processes", static_cast<double>(server.Sessions().size()));
  Print("left_working_copies", copiesLeft);
  readers.clear();
  fs::remove_all(scratch);
  return sawMenu == readerCount && finished == readerCount ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s READERS AT_ONCE SAVER_SECONDS\n", argv[0]);
    return 2;
  }
  try {
    return bench::Measure(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
  } catch (const testing_support::SshServerUnavailable& unavailable) {
    std::fprintf(stderr, "qpl1_ssh_load: skipped: %s\n", unavailable.what());
    return 77;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpl1_ssh_load: %s\n", error.what());
    return 1;
  }
}
