/*
 * Reads figures about a process, given by its pid, from the text files Linux keeps under /proc.
 * The functions share no state and open their files afresh on a call, so two calls and a
 * subtraction measure a span of time. Two of them read one file of the process; the other two add
 * up what its threads' own files say.
 */
#include "bench/process_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace {

// utime and stime are fields 14 and 15 of /proc/PID/stat; counted after the command name, which
// is in parentheses and may itself hold spaces, they are the 12th and 13th.
constexpr int kUserTimeAfterName = 12;

}  // namespace

std::optional<double> ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The last parenthesis counts, as the name may hold one itself: in "7 (a) b) S 1" the fields
  // start at S.
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  // Drops 11 fields, numbers 3 to 13 of the file, so that the next one read is field 14, utime.
  for (int skipped = 1; skipped < kUserTimeAfterName; ++skipped) fields >> field;
  long userTicks = 0;
  long systemTicks = 0;
  if (!(fields >> userTicks >> systemTicks)) return std::nullopt;
  // At 100 ticks a second, 250 ticks give 2.5 seconds.
  return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<double> ProcessRunSeconds(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return std::nullopt;
  long long nanoseconds = 0;
  for (const std::filesystem::directory_entry& task : tasks) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long running = 0;
    // A thread that ended after it was listed has no file left to read and adds nothing.
    if (schedstat >> running) nanoseconds += running;
  }
  return static_cast<double>(nanoseconds) / 1e9;
}

std::optional<long> ProcessContextSwitches(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return std::nullopt;
  long switches = 0;
  for (const std::filesystem::directory_entry& task : tasks) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      // Both prefixes are needed, as "nonvoluntary" does not start with "voluntary".
      const bool counted = line.starts_with("voluntary_ctxt_switches:") ||
                           line.starts_with("nonvoluntary_ctxt_switches:");
      if (counted) switches += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return switches;
}

std::optional<long> PeakResidentKibibytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    // The label is six characters long; the extraction skips the blanks before the number and
    // stops ahead of the unit.
    std::istringstream value(line.substr(6));
    long kibibytes = 0;
    if (value >> kibibytes) return kibibytes;
  }
  return std::nullopt;
}

}  // namespace bench
