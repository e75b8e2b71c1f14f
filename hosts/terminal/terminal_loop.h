#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "hosts/common/frame_pace.h"
#include "hosts/common/host_rest.h"
#include "hosts/common/local_time.h"
#include "hosts/common/run_program.h"
#include "hosts/common/screen_schedule.h"
#include "hosts/terminal/graphics_frame.h"
#include "hosts/terminal/input_decoder.h"
#include "hosts/terminal/output_writer.h"
#include "hosts/terminal/screen_view.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "hosts/terminal/terminal_session.h"
#include "pc/host_port.h"
#include "pc/pc.h"

namespace host {

// Thrown out of the program when the terminal has gone away (hang-up, end of input): the program
// ends at once instead of polling a dead terminal.
struct TerminalGone : HostEnd {};

// How long a session may last: without a key, and in all.
struct SessionBounds {
  std::chrono::milliseconds withoutKey;
  std::chrono::milliseconds inAll;
};

// Thrown out of the program at an idle once a session's bounds have passed, for the program to
// say farewell.
struct SessionOverdue {};

// The terminal host's side of the PC: whenever the program finds no key waiting, the terminal is
// brought up to date, the processor rests until input arrives (or until what is due: a lone Esc's
// time-out, the saver's next pass), and what was typed goes into the keyboard buffer.
class TerminalLoop : public pc::HostPort {
 public:
  TerminalLoop(TerminalSession& session, TerminalCapabilities capabilities, pc::Pc& pc);

  void Idle(pc::KeyboardBuffer& keyboard) override;
  bool ReportsOnScreen() const override;
  void Pause(std::chrono::milliseconds duration) override;
  double SecondsSinceMidnight() const override { return LocalSecondsSinceMidnight(); }
  pc::TextArea RoomForText() override;

  // Sends what changed since the last update (or the size notice), in one write; whether the text
  // screen had anything new to send.
  bool Present();
  // The terminal's picture is unknown: the next update draws everything.
  void Invalidate();

  // Before a command gets the terminal: the keys read and not yet acted on are dropped, and so is
  // the rest of a bracketed paste still coming in. Before the `interactive` session, keys that
  // follow its key in a burst are dropped too (KeyBurst), and so is the terminal's pending input.
  void DropInputBeforeCommand(bool interactive);
  // After a command: the terminal may have changed size meanwhile, and shows the child's screen.
  void RetakeAfterCommand();

  const TerminalCapabilities& capabilities() const { return capabilities_; }

  // From now on the session ends (SessionOverdue) at the first idle past either bound; the rests
  // end there too.
  void Bound(SessionBounds bounds);

 private:
  void HandleSignalRequests();
  // The rest until the bounds pass (kUntilInput without bounds); throws once they have.
  std::chrono::microseconds UntilOverdue() const;
  bool Fits();
  bool ChooseView();
  bool PresentText();
  void PresentGraphics();
  void SwitchPresentation();
  // The rest's hooks: bring the terminal up to date, and wait for input or the rest's deadline.
  bool DrawAtRest(HostRest::Reason reason);
  void WaitAtRest(const HostRest::Wait& wait);
  void WaitForInput(std::chrono::microseconds slice, pc::KeyboardBuffer& keyboard);
  void Deliver(const std::vector<InputEvent>& events, pc::KeyboardBuffer& keyboard);
  void MovePointer(const MouseReport& report);
  // Reads and drops what arrives until `quiet` passes without a byte, `deadline` comes, or (with
  // `toPasteEnd`) a bracketed paste ends.
  void DropArrivingInput(std::chrono::milliseconds quiet,
                         std::chrono::steady_clock::time_point deadline, bool toPasteEnd);
  // Drops what arrives on the heels of the session's key, by KeyBurst's rule; `keysFollowed` when
  // some came with it already.
  void DropKeyBurst(bool keysFollowed);
  // After bytes were fed to the decoder at `now`: whether the answers are all in, or one is coming.
  void NoteAnswers(std::chrono::steady_clock::time_point now);
  // After a resize: the largest sixel image follows the window, so the terminal is asked again.
  void AskSixelSizes();
  GraphicsOutputSettings GraphicsSettings() const;

  TerminalSession& session_;
  TerminalCapabilities capabilities_;
  pc::Pc& pc_;
  OutputWriter writer_;
  InputDecoder decoder_;
  GraphicsFrame graphicsFrame_;
  GraphicsEnvironment graphicsEnvironment_;
  // Whether a picture shows, and the saver's pace.
  ScreenSchedule schedule_;
  HostRest rest_;
  // The terminal's own frame pace, widened for a dear frame (a big terminal).
  FramePace framePace_;
  TerminalSize size_;
  bool clearNeeded_ = true;
  // The part of the text screen the terminal shows, chosen afresh at every full draw; nothing
  // while the screen does not fit.
  std::optional<ScreenView> view_;
  bool viewChosen_ = false;
  bool noticeShown_ = false;
  std::chrono::steady_clock::time_point lastInput_;
  std::optional<SessionBounds> bounds_;
  std::chrono::steady_clock::time_point boundFrom_;
  std::chrono::steady_clock::time_point lastKey_;
  // Whether the terminal still owes answers to the start's questions (its device attributes, the
  // last, have not come): a sequence or string begun meanwhile is an answer, however long it takes.
  bool answersOutstanding_ = false;
  // Until when a lone Esc may still be an answer's first byte; nothing once all came or the
  // answers have been quiet for a while.
  std::optional<std::chrono::steady_clock::time_point> lateRepliesDue_;
  // What the terminal last said of the sixel images it draws (empty: nothing), and the answers
  // still due to its questions after a resize, with those that came.
  std::vector<PixelSize> sixelSizes_;
  int sixelSizesDue_ = 0;
  std::vector<PixelSize> freshSixelSizes_;
};

}  // namespace host
