#pragma once

#include <sys/types.h>

#include <optional>

namespace bench {

// The processor time a process has used so far (user and system, from /proc/PID/stat), in
// seconds; nothing once it is gone.
std::optional<double> ProcessCpuSeconds(pid_t pid);

// The time the process's threads have run on a processor so far, to the nanosecond (the first
// field of /proc/PID/task/*/schedstat), in seconds: finer than the clock ticks of the above, for
// shares of a few per cent.
std::optional<double> ProcessRunSeconds(pid_t pid);

// How often the process's threads have been switched out so far, by their own wait or by the
// scheduler (voluntary and involuntary switches in /proc/PID/task/*/status): a process that
// sleeps without waking adds none.
std::optional<long> ProcessContextSwitches(pid_t pid);

// The most memory the process has held resident at once (VmHWM in /proc/PID/status), in KiB.
std::optional<long> PeakResidentKibibytes(pid_t pid);

}  // namespace bench
