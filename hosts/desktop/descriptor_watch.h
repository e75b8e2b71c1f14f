#pragma once

#include <SDL.h>

#include <cstdint>
#include <thread>

namespace host {

// Turns a descriptor's readiness into an SDL event, so that the window's event wait also wakes
// for it: SDL can only wait on its own display connection. A helper thread polls the descriptor
// and, once it is readable, pushes one event of type() and stays quiet until Rearm, so a
// descriptor that stays readable costs one event per round, never a spin.
class DescriptorWatch {
 public:
  // Watches `fd`, which must stay open while the watch lives, with events of `type` (one of
  // SDL_RegisterEvents). Throws std::system_error when the thread or its descriptors cannot be
  // had.
  DescriptorWatch(int fd, uint32_t type);
  // Stops the thread and takes its event out of SDL's queue if it is still there.
  ~DescriptorWatch();
  DescriptorWatch(const DescriptorWatch&) = delete;
  DescriptorWatch& operator=(const DescriptorWatch&) = delete;

  // An event of this watch: its type, and `user.data1` is the watch.
  bool IsMine(const SDL_Event& event) const {
    return event.type == type_ && event.user.data1 == this;
  }

  // The event was handled: the next readiness is reported again.
  void Rearm();

 private:
  void Watch();

  int fd_;
  int stop_ = -1;   // an eventfd: readable when the watch ends
  int rearm_ = -1;  // an eventfd: readable when the last event was handled
  uint32_t type_;
  std::thread thread_;
};

}  // namespace host
