#pragma once

#include <chrono>
#include <optional>

namespace host {

// What follows the key that starts the interactive session, the same in every host: keys coming
// on its heels are not a person at a prompt that is not there yet but the rest of a burst (a
// paste the terminal did not bracket, a program typing), which must never become a command line.
// After the key the host waits a little for another; if none comes the session starts at once,
// and while keys keep coming they are dropped until a quiet spell ends them, however long they go
// on: a cut-off would type the rest of a long burst in as command lines. The rule only reckons with
// times, so each host feeds it its own input and a test its own clock.
class KeyBurst {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a key may take to follow the one that started the command and still be a burst.
  static constexpr std::chrono::milliseconds kFollowing{50};
  // Once keys are coming, the burst is over after this long without one.
  static constexpr std::chrono::milliseconds kQuiet{100};

  // The command's key was acted on at `start`.
  explicit KeyBurst(Clock::time_point start) : start_(start) {}

  // A key (or any byte of one) came at `at`, and was dropped.
  void KeyCame(Clock::time_point at) {
    lastKey_ = at;
    keysCame_ = true;
  }
  // How long to keep waiting for keys at `now`; nothing when the command starts now.
  std::optional<std::chrono::microseconds> Wait(Clock::time_point now) const;

 private:
  Clock::time_point start_;
  Clock::time_point lastKey_{};
  bool keysCame_ = false;
};

}  // namespace host
