#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_query.h"

namespace host {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  // The window in pixels, 0 when the terminal does not say.
  int pixelWidth = 0;
  int pixelHeight = 0;
};

// The controlling terminal, taken for the program and given back exactly as it was found. Every
// change it makes to the terminal has its undo beside it, and the undo also runs from the signal
// handlers (see terminal_signals.h), so no end of the process leaves the terminal broken.
class TerminalSession {
 public:
  // Opens /dev/tty; check `ok()` and `error()`.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  int fd() const { return fd_; }

  // Raw keyboard, the alternate screen (unless the program started on it, as a companion run from
  // the shell does), hidden cursor, bracketed paste, no autowrap; then the terminal is asked what
  // it speaks (and what `questions` add), and keys with modifiers are asked for in kitty's
  // protocol or as modifyOtherKeys.
  void Take(TerminalQuestions questions = {});
  // For a child program: the terminal's normal screen modes and the cursor shown at (row, column)
  // of the screen, which stays on the alternate screen as it stands. The keyboard stays raw: the
  // child sets `FoundModes()` itself once it holds the terminal's foreground.
  void HandOver(int cursorRow, int cursorColumn);
  // Back from a child: the program's modes again, whatever the child left behind.
  void TakeBack();
  // The terminal as it was found: modes, main screen, cursor, mouse reports off, colours reset;
  // `epilogue` is written on the main screen in the same write.
  void GiveBack(std::string_view epilogue = {});
  bool taken() const { return taken_; }
  // What the terminal answered when first taken.
  const TerminalReplies& replies() const { return replies_; }
  // Until when the answers that did not come within the start's wait may still come in, slowly;
  // nothing once they all came.
  std::optional<std::chrono::steady_clock::time_point> lateRepliesDue() const {
    return lateRepliesDue_;
  }
  KeyProtocol keyProtocol() const { return keyProtocol_; }

  // The terminal's modes as found, which a child gets, and the program's own.
  const termios& FoundModes() const { return found_; }
  termios ProgramModes() const;
  // NAME=value for the environment of a command line run while the program keeps the alternate
  // screen; a program started with it leaves the alternate screen to its parent.
  static std::string NestedStartMarker();

  // Mouse motion reports, wanted only while a graphics mode shows.
  void SetMouseReports(bool on);

  // Writes all of `bytes`, after what is queued. A terminal that has gone away is said in one way
  // for every write: gone() is true from then on, and the writes after it do nothing.
  void Write(std::string_view bytes);
  // The same at the end, when nothing may wait long (what is queued goes first): the rest is given
  // up on when the terminal takes nothing for a while (nobody reads it).
  void WriteAtEnd(std::string_view bytes);
  bool gone() const { return gone_; }
  // Output that goes out as fast as the terminal reads it, never holding the program up: queued
  // here, and sent by SendQueued when the terminal can take it (or by the next Write, which
  // waits for it).
  void Queue(std::string_view bytes) { queued_ += bytes; }
  bool HasQueued() const { return queued_.size() > queuedSent_; }
  // Sends as much of the queue as the terminal takes now.
  void SendQueued();
  TerminalSize Size() const;

 private:
  void ApplyProgramModes();
  void ChooseKeyProtocol(TerminalQuestions questions);
  // The signal path's plan for the modes as they now stand.
  void ArmSignalPath();

  // What is left of the queue, which is emptied.
  std::string TakeQueued();
  // The ends' descriptor (a non-blocking one, or fd_ where /dev/tty opens only once).
  int EndFd() const { return endFd_ >= 0 ? endFd_ : fd_; }

  int fd_ = -1;
  int endFd_ = -1;
  std::string error_;
  termios found_{};
  bool nested_ = false;  // started on the alternate screen by a parent that stays on it
  bool taken_ = false;
  bool gone_ = false;  // a write failed: the terminal has gone away
  bool mouseReports_ = false;
  KeyProtocol keyProtocol_ = KeyProtocol::kNone;
  TerminalReplies replies_;
  std::optional<std::chrono::steady_clock::time_point> lateRepliesDue_;
  std::string queued_;
  size_t queuedSent_ = 0;
};

}  // namespace host
