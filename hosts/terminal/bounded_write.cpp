/*
 * Writes until every byte is taken, waiting in poll while the descriptor has no room. The time
 * limit runs from the last progress, so a slow but steady reader is not cut off.
 */
#include "hosts/terminal/bounded_write.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

long long MillisecondsNow() {
  // The monotonic clock keeps a change of the system time from altering the wait.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

bool WriteUnlessStalled(int fd, std::string_view bytes) {
  long long lastProgress = MillisecondsNow();
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      lastProgress = MillisecondsNow();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // With 300 ms since the last progress, 700 remain.
    const long long left = kTerminalStallMilliseconds - (MillisecondsNow() - lastProgress);
    if (left <= 0) return false;
    pollfd terminal{fd, POLLOUT, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(left));
    // An interrupted poll tries again without renewing the limit.
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (terminal.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

}  // namespace host
