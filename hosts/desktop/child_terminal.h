#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hosts/desktop/child_screen.h"
#include "hosts/desktop/pty_child.h"
#include "pc/dos_error.h"

namespace host {

struct ChildTerminalSettings {
  // Where the command runs; empty for the current directory.
  std::string workingDirectory;
  // Put first on the child's PATH so the companion programs are found; empty for none.
  std::string companionDirectory;
};

// A command line running on a pseudo-terminal of 80 x 25, its screen kept as the PC's text cells
// for the window host to draw. The host waits on ReadyDescriptor, calls Pump when it is readable,
// draws when Pump says the screen changed, and goes back to its own screen once Ended.
class ChildTerminal {
 public:
  // Runs `commandLine` through the command interpreter, as the terminal host does; nullptr with
  // `error` set when it cannot be started.
  static std::unique_ptr<ChildTerminal> Start(std::string_view commandLine,
                                              const ChildTerminalSettings& settings,
                                              pc::DosError& error);

  // A child still running is hung up, and killed a second later if it stays.
  ~ChildTerminal() = default;

  // Readable while there is something for Pump to do; no need to call it otherwise.
  int ReadyDescriptor() const { return child_->ReadyDescriptor(); }

  // Takes what the child wrote so far, without waiting; true when a cell or the cursor changed.
  bool Pump();

  // The child has exited and everything it wrote is on the screen.
  bool Ended() const { return ended_; }

  const ChildScreen::Cells& cells() const { return screen_.cells(); }
  const pc::TextCell& Cell(int row, int column) const { return screen_.Cell(row, column); }
  const ChildScreen::Shapes& shapes() const { return screen_.shapes(); }
  ChildCursor Cursor() const { return screen_.Cursor(); }

  // Ends the command and its session's jobs now, as the destructor would, for a host that cannot
  // wait for it to run (its display lost).
  void End() { child_->End(); }

  // Keys go to the child encoded as an xterm sends them.
  void PressKey(keys::NamedKey key, KeyModifiers modifiers = {});
  void TypeCharacter(char32_t character, KeyModifiers modifiers = {});

 private:
  explicit ChildTerminal(std::unique_ptr<PtyChild> child) : child_(std::move(child)) {}
  void SendInput();

  ChildScreen screen_;
  std::unique_ptr<PtyChild> child_;
  bool ended_ = false;
};

}  // namespace host
