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

// A program on a pseudo-terminal of its own, with the test as the terminal.
class PtyTerminal {
 public:
  PtyTerminal(int columns = 80, int rows = 25);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  void Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::map<std::string, std::string>& environment = {});
  void Write(const std::string& bytes);
  void Resize(int columns, int rows);
  void Signal(int signalNumber);
  // Closes the terminal under the program, as a closed terminal window does.
  void Hangup();

  // Reads what the program wrote for the given time, or until `text` has appeared.
  bool ReadUntil(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void ReadFor(std::chrono::milliseconds duration);
  // Waits for the program to end; its wait status, or nothing if it did not end in time.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool Stopped(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  const std::string& output() const { return output_; }
  size_t OutputSize() const { return output_.size(); }
  // The terminal modes of the pseudo-terminal as the program left them.
  termios Modes() const;
  const termios& modesAtStart() const { return modesAtStart_; }
  pid_t pid() const { return pid_; }

 private:
  void Drain(std::chrono::milliseconds timeout);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios modesAtStart_{};
  std::string output_;
};

bool SameModes(const termios& a, const termios& b);

}  // namespace testing_terminal
