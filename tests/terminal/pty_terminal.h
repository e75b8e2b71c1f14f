#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_terminal {

// The modes a program's output leaves a terminal in, followed through the bytes it wrote: what a
// terminal would be showing once they all arrived.
struct TerminalModes {
  bool alternateScreen = false;
  bool cursorShown = true;
  bool mouseReports = false;  // any of 1000, 1002, 1003
  bool sgrMouse = false;      // 1006
  bool applicationKeypad = false;
  bool applicationCursorKeys = false;
  bool bracketedPaste = false;
  bool autowrap = true;
};
TerminalModes FollowModes(const std::string& output, TerminalModes start = {});
// The text (control sequences left out) that `output` writes while the main screen shows, for a
// program that starts there.
std::string TextOnMainScreen(const std::string& output);

// A program on a pseudo-terminal of its own, with the test as the terminal. It is started as a
// shell with job control starts it: in a process group of its own, in the terminal's foreground,
// with a session leader standing by in another group (so stop signals stop it, which they never do
// to a group without such a parent). The session leader ignores the hang-up, so a closed terminal
// reaches the program only through the terminal itself.
class PtyTerminal {
 public:
  PtyTerminal(int columns = 80, int rows = 25);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  void Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::map<std::string, std::string>& environment = {});
  // False when the program stopped reading before all of `bytes` went in.
  bool Write(const std::string& bytes,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Resize(int columns, int rows);
  void Signal(int signalNumber);
  // Closes the terminal under the program, as a closed terminal window does.
  void Hangup();

  // Reads what the program wrote for the given time, or until `text` has appeared.
  bool ReadUntil(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The same, for `text` written after the first `offset` bytes of the output.
  bool ReadUntilAfter(size_t offset, const std::string& text,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void ReadFor(std::chrono::milliseconds duration);
  // Waits for the program to end; its wait status, or nothing if it did not end in time.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits for the program to stop (each stop is reported once).
  bool Stopped(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The bytes the program has read so far, from any file (the kernel's count). Bytes written to
  // it have been read once this passes what it was before plus their number; the terminal's
  // own count of waiting input cannot tell, since written bytes take a moment to reach it.
  size_t BytesRead() const;
  bool WaitUntilRead(size_t total, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  const std::string& output() const { return output_; }
  size_t OutputSize() const { return output_.size(); }
  // The terminal modes of the pseudo-terminal as the program left them.
  termios Modes() const;
  const termios& modesAtStart() const { return modesAtStart_; }
  pid_t pid() const { return pid_; }

 private:
  void Drain(std::chrono::milliseconds timeout);
  // Takes in what the session leader reported of the program: stops and its end.
  void ReadReports();

  int master_ = -1;
  pid_t pid_ = -1;
  pid_t sessionLeader_ = -1;
  int reports_ = -1;  // the session leader's reports: the program's pid, then wait statuses
  std::optional<int> endStatus_;
  int unseenStops_ = 0;
  termios modesAtStart_{};
  std::string output_;
};

bool SameModes(const termios& a, const termios& b);

}  // namespace testing_terminal
