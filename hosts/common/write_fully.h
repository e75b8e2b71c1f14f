#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace host {

// What a write that does not wait got done: how many bytes the descriptor took, and whether it
// failed (a write that took nothing, or an error other than a full non-blocking descriptor's).
struct Written {
  size_t taken = 0;
  bool failed = false;
};

// The write(2) these go through; the tests hand in one of their own.
using WriteCall = ssize_t (*)(int, const void*, size_t);

// Writes as much of `bytes` as `fd` takes without waiting, a signal's interruption retried; stops
// at a full non-blocking descriptor (EAGAIN), which is no failure.
Written WriteWhatFits(int fd, std::string_view bytes, WriteCall write = nullptr);

// Writes all of `bytes` to `fd`, a blocking descriptor or a non-blocking one (waited for, in poll,
// when full). A write interrupted by a signal is retried; a write that takes nothing, or fails, is
// failure. With `stallMilliseconds` it gives up only once the descriptor has taken nothing for that
// long, the clock starting again with every byte taken, so a slow reader is waited for and one
// that has stopped (a frozen remote login) is not. Only async-signal-safe calls (write, poll,
// clock_gettime): the signal handlers write with it too. True when all of it was written.
bool WriteFully(int fd, std::string_view bytes, std::optional<int> stallMilliseconds = {},
                WriteCall write = nullptr);

}  // namespace host
