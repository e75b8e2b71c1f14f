#include "hosts/common/host_rest.h"

namespace host {

void HostRest::Idle(const pc::KeyboardBuffer& keyboard, const pc::DisplayMode& mode) {
  const bool changed = hooks_.draw(Reason::kPoll);
  if (schedule_.showingGraphics()) {
    const Clock::time_point until = schedule_.NextPass(mode, hooks_.now());
    // A wait that ended without a key (the pointer, a window event) rests on to the pass, so
    // the saver keeps its pace whatever else comes.
    do {
      hooks_.wait({.reason = Reason::kPoll, .until = until});
    } while (keyboard.Empty() && hooks_.now() < until);
    return;
  }
  if (changed) {
    hooks_.wait({.reason = Reason::kPoll, .until = hooks_.now(), .lookOnly = true});
    return;
  }
  hooks_.wait({.reason = Reason::kPoll, .until = std::nullopt});
}

void HostRest::Pause(std::chrono::milliseconds duration) {
  const Clock::time_point until = hooks_.now() + duration;
  hooks_.draw(Reason::kPause);
  while (hooks_.now() < until) hooks_.wait({.reason = Reason::kPause, .until = until});
}

}  // namespace host
