#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_terminal {

// One cell as tmux holds it: the character and its colours (24-bit, or -1 for the default).
struct ScreenCell {
  char32_t character = U' ';
  int foreground = -1;  // 0xRRGGBB, or an ANSI index + 0x1000000 when sent as a palette colour
  int background = -1;
  bool bold = false;
  bool blink = false;
};

using Screen = std::vector<std::vector<ScreenCell>>;

// A program running in a real terminal emulator: a tmux server of its own, with one window of the
// given size, driven with send-keys and read back with capture-pane.
class TmuxTerminal {
 public:
  TmuxTerminal(int columns, int rows);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Starts `command` (run by /bin/sh) in `directory` with extra environment variables. The pane
  // stays after the command ends, so its last screen and exit status can be read.
  void Start(const std::string& command, const std::string& directory,
             const std::map<std::string, std::string>& environment = {});

  // tmux key names ("Down", "Enter", "Escape", "x") or, with literal, text typed as it stands.
  void SendKeys(const std::string& keys, bool literal = false);
  // Raw bytes into the pane's input, as a terminal would send them.
  void SendBytes(const std::string& bytes);
  void Resize(int columns, int rows);

  Screen Capture() const;
  std::string CaptureText() const;     // plain characters of every row, one row a line
  std::string RowText(int row) const;  // 1-based, UTF-8

  // Polls until `ready` holds or the timeout passes; returns whether it held.
  bool WaitFor(const std::function<bool()>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  bool PaneDead() const;
  int ExitStatus() const;  // of the command, once PaneDead()
  int PanePid() const;
  std::string Tmux(const std::string& arguments) const;  // runs a tmux command on this server

 private:
  std::string socket_;
  int columns_;
  int rows_;
};

// Parses `capture-pane -e -p` output into cells.
Screen ParseCapture(const std::string& captured, int columns);

std::string ShellQuote(const std::string& text);

}  // namespace testing_terminal
