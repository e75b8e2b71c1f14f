#pragma once

#include <sys/types.h>

namespace host {

// How a command's jobs end, the same in every host that runs commands as processes: a hang-up to
// each of them (and SIGCONT, so that a stopped one sees it), a grace of a second to go, then
// SIGKILL again and again until nothing of them is left, so that a process that keeps making
// groups cannot outrun the kill. Every function here is async-signal-safe: the signal path of a
// host ends a running command too.

// Which of them: the command's own process group, and with `everyGroupOfSession`, every other
// group of `session` that only this process's descendants are in, the jobs the command's
// interpreter made. A group with any other member (the person's login shell's, this process's
// own) is never signalled.
struct JobsToEnd {
  pid_t group = 0;
  pid_t session = 0;
  bool everyGroupOfSession = false;
};

// This process takes in what a command leaves when a parent of it ends, instead of the system's
// init, so that every process of the command stays its descendant and is found by the above.
void AdoptOrphansOfCommands();

// The hang-up alone.
void HangUpJobs(const JobsToEnd& jobs);
// The grace after a hang-up, then the kill. Ended processes that come to this process are
// reaped on the way.
void FinishJobs(const JobsToEnd& jobs);
// Both.
void EndJobs(const JobsToEnd& jobs);
// Whether anything of them is still running.
bool JobsLeft(const JobsToEnd& jobs);

}  // namespace host
