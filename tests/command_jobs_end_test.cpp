// How a command's jobs end, on real processes: the hang-up reaches a stopped job, and an ended job
// is seen soon, not at the end of the grace.
#include "hosts/posix/command_jobs_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A job of its own group that is stopped, as one stopped by Ctrl+Z is.
pid_t StoppedJob() {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    raise(SIGSTOP);
    pause();
    _exit(0);
  }
  setpgid(pid, pid);
  int status = 0;
  waitpid(pid, &status, WUNTRACED);
  EXPECT_TRUE(WIFSTOPPED(status));
  return pid;
}

// A job that takes a little while over its hang-up (20 ms), then ends.
pid_t SlowToEndJob() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    struct sigaction action {};
    action.sa_handler = [](int) {
      const timespec rest{0, 20'000'000};
      nanosleep(&rest, nullptr);
      _exit(0);
    };
    sigaction(SIGHUP, &action, nullptr);
    close(ready[0]);
    close(ready[1]);  // the handler is in place
    for (;;) pause();
  }
  setpgid(pid, pid);
  close(ready[1]);
  char byte;
  while (read(ready[0], &byte, 1) > 0) {
  }
  close(ready[0]);
  return pid;
}

milliseconds TimeToEnd(pid_t group) {
  const auto start = Clock::now();
  host::EndJobs({.group = group});
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  EXPECT_FALSE(host::JobsLeft({.group = group}));
  return took;
}

// The grace is a second; a stopped job that never saw its hang-up would last until the kill.
TEST(CommandJobsEnd, AStoppedJobEndsWithTheHangUpNotTheKill) {
  const pid_t job = StoppedJob();
  ASSERT_GT(job, 0);
  EXPECT_LT(TimeToEnd(job), milliseconds(700));
}

// The grace looks at the jobs often, so the end follows theirs closely: the best of three stays
// well under a look every 100 ms.
TEST(CommandJobsEnd, AJobThatEndsInTheGraceIsSeenGoneSoon) {
  milliseconds best = milliseconds::max();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const pid_t job = SlowToEndJob();
    ASSERT_GT(job, 0);
    best = std::min(best, TimeToEnd(job));
  }
  EXPECT_LT(best, milliseconds(80));
}

}  // namespace
