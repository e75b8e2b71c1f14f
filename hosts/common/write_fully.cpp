/*
 * Writes to a descriptor in two layers: WriteWhatFits pushes bytes until the descriptor is full or
 * fails, and WriteFully repeats it, sleeping in poll between rounds.
 */
#include "hosts/common/write_fully.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

long long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Reads errno, so it must run straight after the failed write.
bool Full() {
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

}  // namespace

Written WriteWhatFits(int fd, std::string_view bytes, WriteCall write) {
  if (write == nullptr) write = ::write;
  Written done;
  while (done.taken < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + done.taken, bytes.size() - done.taken);
    if (count > 0) {
      done.taken += static_cast<size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // A count of zero is failure without asking Full, since errno then says nothing about this
      // call.
      done.failed = count == 0 || !Full();
      break;
    }
  }
  return done;
}

bool WriteFully(int fd, std::string_view bytes, std::optional<int> stallMilliseconds,
                WriteCall write) {
  long long lastProgress = stallMilliseconds ? MillisecondsNow() : 0;
  while (true) {
    const Written done = WriteWhatFits(fd, bytes, write);
    if (done.failed) return false;
    bytes.remove_prefix(done.taken);
    if (bytes.empty()) return true;
    // Full: wait for room, as long as the bound allows since the last byte taken.
    int wait = -1;
    if (stallMilliseconds) {
      if (done.taken > 0) lastProgress = MillisecondsNow();
      // With a bound of 500 ms and the last byte taken 200 ms ago, poll waits at most 300.
      const long long left = *stallMilliseconds - (MillisecondsNow() - lastProgress);
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd room{fd, POLLOUT, 0};
    const int ready = poll(&room, 1, wait);
    // An interrupted or timed-out poll goes round again; the next round tries the write and works
    // out the time left afresh.
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (room.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
}

}  // namespace host
