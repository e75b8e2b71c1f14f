// One look at a command's session as the hosts take it while its jobs end: the window's
// interpreter, a session of its own, with three jobs of their own groups. The look reads every
// process in /proc, so the figure grows with what the machine runs.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hosts/posix/command_jobs_end.h"

namespace {

constexpr int kJobs = 3;

// The interpreter: a session leader that starts its jobs and waits to be ended.
pid_t StartSessionWithJobs() {
  const pid_t leader = fork();
  if (leader != 0) return leader;
  setsid();
  for (int job = 0; job < kJobs; ++job) {
    if (fork() == 0) {
      setpgid(0, 0);
      pause();
      _exit(0);
    }
  }
  pause();
  _exit(0);
}

void LookAtACommandsSession(benchmark::State& state) {
  // As the hosts do, so that the jobs stay this process's descendants once their leader is gone.
  host::AdoptOrphansOfCommands();
  const pid_t leader = StartSessionWithJobs();
  if (leader < 0) {
    state.SkipWithError("fork failed");
    return;
  }
  const host::JobsToEnd jobs{.group = leader, .session = leader, .everyGroupOfSession = true};
  for (auto _ : state) benchmark::DoNotOptimize(host::JobsLeft(jobs));
  host::EndJobs(jobs);
  waitpid(leader, nullptr, 0);
}
BENCHMARK(LookAtACommandsSession)->Unit(benchmark::kMicrosecond);

}  // namespace
