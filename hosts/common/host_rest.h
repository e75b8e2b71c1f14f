#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "hosts/common/screen_schedule.h"
#include "pc/display_adapter.h"
#include "pc/keyboard_buffer.h"

namespace host {

// The rest between a host's frames, the same in every host. When the program finds no key, what
// changed is drawn and the host rests until input comes or the next deadline: over a graphics
// picture until the saver's next pass is due (it polls once a pass, so this paces it), over a text
// screen until input. A text screen that just changed first gets one more poll, since the program
// may draw again right after a poll that found no key (the quit dialog's highlight follows its
// box): the rest starts only at a poll with nothing new to show. A pause draws, then rests its
// whole length whatever comes. The host draws and waits through its two hooks; this decides.
class HostRest {
 public:
  using Clock = std::chrono::steady_clock;

  // What the host rests for: the program's poll of an empty keyboard, or a pause.
  enum class Reason { kPoll, kPause };

  struct Wait {
    Reason reason = Reason::kPoll;
    // Until input comes or this passes; none: until input comes.
    std::optional<Clock::time_point> until;
    // The one more poll after a change: a look at the input that came, without resting. A host
    // that sees input only while it rests (the page) returns at once.
    bool lookOnly = false;
  };

  struct Hooks {
    // Brings the host's picture up to date; whether the screen shows something new.
    std::function<bool(Reason)> draw;
    // Rests as `Wait` says, drawing what falls due meanwhile, and puts what was typed into the
    // PC's keyboard buffer. It may end early, on a key or any event of the host's; the rest to a
    // deadline is made whole here.
    std::function<void(const Wait&)> wait;
    // The clock the deadlines are on (a test's own).
    std::function<Clock::time_point()> now = Clock::now;
  };

  // `schedule` is the host's: whether a graphics picture shows, and the saver's pace.
  HostRest(ScreenSchedule& schedule, Hooks hooks) : schedule_(schedule), hooks_(std::move(hooks)) {}

  // The program found `keyboard` empty while `mode` shows.
  void Idle(const pc::KeyboardBuffer& keyboard, const pc::DisplayMode& mode);
  // A wait of `duration` with the picture up to date; keys typed meanwhile stay in the buffer.
  void Pause(std::chrono::milliseconds duration);

 private:
  ScreenSchedule& schedule_;
  Hooks hooks_;
};

}  // namespace host
