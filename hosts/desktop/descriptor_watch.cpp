/*
 * A helper thread alternates between two waits: for the watched descriptor, then, once it has
 * pushed an SDL event, for Rearm's signal. Both waits also poll the stop eventfd, so the
 * destructor can end the thread during either.
 */
#include "hosts/desktop/descriptor_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace host {

namespace {

int NewEventDescriptor() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

void Signal(int eventDescriptor) {
  const uint64_t one = 1;
  while (write(eventDescriptor, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Drain(int eventDescriptor) {
  uint64_t count = 0;
  // One read takes the whole count, so several Rearms before it act as one; left unread, it would
  // end the next wait for a Rearm at once.
  while (read(eventDescriptor, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// Waits until `fd` is readable (or has hung up) or the watch is stopped; false for the stop.
bool WaitFor(int fd, int stop) {
  for (;;) {
    pollfd watched[2] = {{.fd = stop, .events = POLLIN, .revents = 0},
                         {.fd = fd, .events = POLLIN, .revents = 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The stop is tested first, so a descriptor that stays readable cannot hold up the destructor.
    if (watched[0].revents != 0) return false;
    if (watched[1].revents != 0) return true;
  }
}

}  // namespace

DescriptorWatch::DescriptorWatch(int fd, uint32_t type) : fd_(fd), type_(type) {
  stop_ = NewEventDescriptor();
  try {
    rearm_ = NewEventDescriptor();
    thread_ = std::thread([this] { Watch(); });
  } catch (...) {
    close(stop_);
    if (rearm_ >= 0) close(rearm_);
    throw;
  }
}

DescriptorWatch::~DescriptorWatch() {
  Signal(stop_);
  thread_.join();
  // Flushed only after the join, when the thread can push no further event pointing to this watch.
  SDL_FlushEvent(type_);
  close(stop_);
  close(rearm_);
}

void DescriptorWatch::Rearm() {
  Signal(rearm_);
}

void DescriptorWatch::Watch() {
  while (WaitFor(fd_, stop_)) {
    SDL_Event event{};
    event.type = type_;
    event.user.data1 = this;
    SDL_PushEvent(&event);
    if (!WaitFor(rearm_, stop_)) return;
    Drain(rearm_);
  }
}

}  // namespace host
