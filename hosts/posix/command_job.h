#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace host {

// The terminal a command runs on, when there is one. The child gets a process group of its own and
// the terminal's foreground for its run, so the keyboard's signals (Ctrl+C, Ctrl+\, Ctrl+Z) reach
// only it; the shell's terminal stays in `shellModes` (no signal keys) until the child holds the
// foreground, and is in them again before the shell takes the foreground back.
struct JobTerminal {
  int fd = -1;  // -1: no terminal; the child runs in the shell's own process group
  termios childModes{};
  termios shellModes{};
};

struct JobCommand {
  std::vector<std::string> arguments;  // the program first, found on PATH when it has no '/'
  std::vector<std::string> environment;
  std::string workingDirectory;  // empty for the current one
  JobTerminal terminal;
};

// Runs the command as a job and waits for its end; 0, or the errno of a start that failed. When
// the child's group stops, the shell stops too (raising SIGTSTP, whose handler may give the
// terminal back) and, once continued, hands the foreground back to the group and continues it.
// Whatever is left of the group after its first process ends gets a hang-up, as at every other
// end of the job.
int RunCommandJob(const JobCommand& command);

// Reaps the processes a job left behind in groups of their own (a background job of an
// interactive session), which come to the shell once their parent ends and would stay zombies
// until it does. Only for a process whose every child is a job's.
void ReapOrphansOfJobs();

// What the signal handlers need of the running job; every function here is async-signal-safe.
// The process group of the job running now, 0 for none.
pid_t RunningJobGroup();
// The terminal's foreground back to the shell's group (no-op without a running job on a terminal).
void ReclaimJobTerminal();
// The terminal's foreground to the job's group again after the shell's own stop.
void ReturnJobTerminal();
// Ends the running job and every job its interpreter made (command_jobs_end.h): a hang-up, then
// SIGKILL for whatever of them is left a second later.
void EndRunningJob();

// A child that failed between fork and exec sends its errno through a pipe closed on exec, and
// ends; the parent reads it there: 0 when the exec closed the pipe.
[[noreturn]] void ReportStartFailure(int errorPipe, int error);
int ReadStartFailure(int errorPipe);

}  // namespace host
