#include "hosts/posix/command_jobs_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

// How long the jobs have after their hang-up before they are killed, and how often they are
// looked at meanwhile.
constexpr int64_t kHangupGraceNs = 1'000'000'000;
constexpr timespec kGraceStep{0, 10'000'000};
// Between rounds of the kill: time for the killed to die, so they are not counted again.
constexpr timespec kKillStep{0, 1'000'000};
// However many groups keep coming, the kill gives up after this (a process in the kernel's
// uninterruptible sleep cannot be killed before it wakes).
constexpr int64_t kLongestKillNs = 3'000'000'000;

// How far up the parents of a process are followed to find this one.
constexpr int kDeepestDescent = 64;
// The groups one look at the session keeps track of; more are found by the next look.
constexpr int kMostGroups = 256;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

struct ProcessIds {
  pid_t pid = 0;
  char state = 'Z';
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};

// Parses a decimal number at `at`, moving past it and the space after it.
bool ParseNumber(const char*& at, pid_t& number) {
  bool negative = *at == '-';
  if (negative) ++at;
  if (*at < '0' || *at > '9') return false;
  int64_t value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  if (*at == ' ') ++at;
  number = static_cast<pid_t>(negative ? -value : value);
  return true;
}

// From /proc/PID/stat, with plain system calls: the fields after the program's name, which may
// hold ')' itself and is at most 16 bytes long.
bool ReadProcess(pid_t pid, ProcessIds& ids) {
  char path[32] = "/proc/";
  char digits[12];
  int length = 0;
  for (pid_t rest = pid; rest > 0 && length < 11; rest /= 10) digits[length++] = '0' + rest % 10;
  char* end = path + 6;
  while (length > 0) *end++ = digits[--length];
  std::memcpy(end, "/stat", 6);

  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  ssize_t got;
  do {
    got = read(fd, buffer, sizeof buffer - 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return false;
  buffer[got] = '\0';
  const char* at = std::strrchr(buffer, ')');
  if (at == nullptr || at[1] != ' ' || at[2] == '\0') return false;
  at += 2;
  ids.pid = pid;
  ids.state = *at++;
  if (*at++ != ' ') return false;
  return ParseNumber(at, ids.parent) && ParseNumber(at, ids.group) && ParseNumber(at, ids.session);
}

// The processes one look found: each one's parent, and its group where it is a running member
// of the session looked at (0 where it is not). Fixed storage, on the stack of the look, since a
// signal handler may be the one looking.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
};
constexpr int kMostProcessesKept = 1024;

struct ProcessTable {
  ProcessEntry entries[kMostProcessesKept];
  int count = 0;

  bool Full() const { return count == kMostProcessesKept; }
  void Add(const ProcessIds& ids, pid_t session) {
    entries[count++] = {
        .pid = ids.pid, .parent = ids.parent, .group = ids.session == session ? ids.group : 0};
  }
  // A process's parent from the table; one not in it (the table was full, or it began after the
  // look passed it) is read from /proc. False where it is gone.
  bool ParentOf(pid_t pid, pid_t& parent) const {
    for (int i = 0; i < count; ++i) {
      if (entries[i].pid != pid) continue;
      parent = entries[i].parent;
      return true;
    }
    ProcessIds ids;
    if (!ReadProcess(pid, ids)) return false;
    parent = ids.parent;
    return true;
  }
};

bool DescendsFromUs(pid_t parent, pid_t self, const ProcessTable& table) {
  for (int depth = 0; depth < kDeepestDescent; ++depth) {
    if (parent == self) return true;
    if (parent <= 1) return false;
    if (!table.ParentOf(parent, parent)) return false;
  }
  return false;
}

// Calls visit(ids) for every process in /proc, ended ones too, reading its entries with
// getdents64 into a buffer of its own. False where /proc cannot be read.
template <typename Visit>
bool ForEachProcess(Visit visit) {
  const int directory = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  alignas(8) char entries[4096];
  for (;;) {
    const long got = syscall(SYS_getdents64, directory, entries, sizeof entries);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Each entry: inode (8 bytes), offset (8), its length (2), type (1), the name.
    for (long offset = 0; offset < got;) {
      unsigned short length = 0;
      std::memcpy(&length, entries + offset + 16, sizeof length);
      const char* name = entries + offset + 19;
      offset += length;
      pid_t pid = 0;
      const char* digits = name;
      if (!ParseNumber(digits, pid) || *digits != '\0' || pid <= 0) continue;
      ProcessIds ids;
      // A process may end while it is read: it is simply not counted.
      if (ReadProcess(pid, ids)) visit(ids);
    }
  }
  close(directory);
  return true;
}

bool Holds(const pid_t* groups, int count, pid_t group) {
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

// One look at the session: reaps what of it ended and came to this process, and sends `signal`
// to the jobs' groups that are still running. True when any was found.
bool SignalJobs(const JobsToEnd& jobs, int signal) {
  const pid_t self = getpid();
  // The command's own group, with its members that ended reaped so that they no longer keep it.
  while (jobs.group > 0 && waitpid(-jobs.group, nullptr, WNOHANG) > 0) {
  }
  bool found = jobs.group > 0 && kill(-jobs.group, signal) == 0;
  if (!jobs.everyGroupOfSession) return found;

  pid_t ours[kMostGroups];
  int oursCount = 0;
  pid_t others[kMostGroups];
  int othersCount = 0;
  bool othersOverflowed = false;
  ProcessTable table;
  const auto sortMember = [&](pid_t pid, pid_t parent, pid_t group) {
    const bool mine = pid != self && DescendsFromUs(parent, self, table);
    pid_t* groups = mine ? ours : others;
    int& count = mine ? oursCount : othersCount;
    if (Holds(groups, count, group)) return;
    if (count < kMostGroups) {
      groups[count++] = group;
    } else if (!mine) {
      othersOverflowed = true;
    }
  };
  // One scan of /proc: the ended reaped, the rest kept in the table. Members of the session are
  // sorted once every parent is known; one that finds the table full is sorted at once, its
  // parents read from /proc where the table does not have them.
  ForEachProcess([&](const ProcessIds& process) {
    if (process.state == 'Z' || process.state == 'X') {
      if (process.parent == self) waitpid(process.pid, nullptr, WNOHANG);
      return;
    }
    if (!table.Full()) {
      table.Add(process, jobs.session);
    } else if (process.session == jobs.session) {
      sortMember(process.pid, process.parent, process.group);
    }
  });
  for (int i = 0; i < table.count; ++i) {
    const ProcessEntry& entry = table.entries[i];
    if (entry.group != 0) sortMember(entry.pid, entry.parent, entry.group);
  }
  // Where not every other group could be told, no group but the command's own is sure to be ours.
  if (othersOverflowed) return found;
  for (int i = 0; i < oursCount; ++i) {
    if (Holds(others, othersCount, ours[i])) continue;
    if (ours[i] != jobs.group) kill(-ours[i], signal);
    found = true;
  }
  return found;
}

}  // namespace

void AdoptOrphansOfCommands() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void HangUpJobs(const JobsToEnd& jobs) {
  SignalJobs(jobs, SIGHUP);
  // As a terminal's own hang-up does, so a stopped job sees the hang-up.
  SignalJobs(jobs, SIGCONT);
}

bool JobsLeft(const JobsToEnd& jobs) {
  return SignalJobs(jobs, 0);
}

void FinishJobs(const JobsToEnd& jobs) {
  const int64_t graceEnd = NowNs() + kHangupGraceNs;
  while (JobsLeft(jobs)) {
    if (NowNs() >= graceEnd) break;
    nanosleep(&kGraceStep, nullptr);
  }
  // Each round kills what the last one could not see yet: a group made meanwhile by a process
  // that was being killed.
  const int64_t killEnd = NowNs() + kLongestKillNs;
  while (SignalJobs(jobs, SIGKILL) && NowNs() < killEnd) nanosleep(&kKillStep, nullptr);
  // The last of them, reaped.
  JobsLeft(jobs);
}

void EndJobs(const JobsToEnd& jobs) {
  HangUpJobs(jobs);
  FinishJobs(jobs);
}

}  // namespace host
