/*
 * Drives a private tmux server through the tmux command line and turns what it prints back into
 * cells. Every call is a shell command naming the instance's own socket, so the screen and the
 * program live in the server and the object keeps just that name and the size. Start has to come
 * first, since keys, resizes and captures address the session `test` it creates. Capture passes
 * tmux's output to ParseCapture, which carries a running style from cell to cell and lets ApplySgr
 * change it.
 */
#include "tests/terminal/tmux_terminal.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "pc/utf8.h"

namespace testing_terminal {

namespace {

// The exit status is dropped: a command that fails shows up as whatever it printed, often nothing.
// Only a failing popen throws.
std::string RunCapturingOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  pclose(pipe);
  return output;
}

// One above 0xFFFFFF, so a palette index can't be mistaken for a 24-bit colour: index 1 is
// 0x1000001.
constexpr int kIndexed = 0x1000000;

// Works through one sequence's parameters from left to right, so later ones win; codes not listed
// leave the style alone.
void ApplySgr(const std::vector<int>& p, ScreenCell& state) {
  // `ESC[m` without a number resets, as 0 does.
  if (p.empty()) {
    state = ScreenCell{};
    return;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    int n = p[i];
    if (n == 0) {
      state = ScreenCell{};
    } else if (n == 1) {
      state.bold = true;
    } else if (n == 22) {
      state.bold = false;
    } else if (n == 5) {
      state.blink = true;
    } else if (n == 25) {
      state.blink = false;
    } else if (n >= 30 && n <= 37) {
      state.foreground = kIndexed + n - 30;
    } else if (n >= 90 && n <= 97) {
      // The bright colours are indices 8 to 15: 94 gives 94 - 90 + 8 = 12.
      state.foreground = kIndexed + n - 90 + 8;
    } else if (n >= 40 && n <= 47) {
      state.background = kIndexed + n - 40;
    } else if (n >= 100 && n <= 107) {
      state.background = kIndexed + n - 100 + 8;
    } else if (n == 39) {
      state.foreground = -1;
    } else if (n == 49) {
      state.background = -1;
    } else if ((n == 38 || n == 48) && i + 1 < p.size()) {
      // 38;2;255;128;0 gives 0xFF8000 and 38;5;196 gives kIndexed + 196. The operands are skipped,
      // or the 5 would be read again as blink.
      int& target = n == 38 ? state.foreground : state.background;
      if (p[i + 1] == 2 && i + 4 < p.size()) {
        target = p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
        i += 4;
      } else if (p[i + 1] == 5 && i + 2 < p.size()) {
        target = kIndexed + p[i + 2];
        i += 2;
      }
    }
  }
}

}  // namespace

// Nothing is special to the shell between single quotes except the quote itself, so that one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. Empty text
// still makes an argument, ''.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

// The style outlives the end of a line, since only another sequence changes it. Each row comes out
// exactly `columns` cells wide, short ones filled with default blanks.
Screen ParseCapture(const std::string& captured, int columns) {
  Screen screen;
  ScreenCell state;
  std::vector<ScreenCell> row;
  for (size_t i = 0; i < captured.size();) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      row.resize(columns);
      screen.push_back(row);
      row.clear();
      ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      int value = 0;
      // Tells `ESC[m`, which leaves the list empty, from `ESC[0m`. In `1;` the missing last number
      // counts as 0.
      bool any = false;
      while (j < captured.size() && (std::isdigit(static_cast<unsigned char>(captured[j])) ||
                                     captured[j] == ';' || captured[j] == ':')) {
        if (captured[j] == ';' || captured[j] == ':') {
          params.push_back(value);
          value = 0;
          any = false;
        } else {
          value = value * 10 + (captured[j] - '0');
          any = true;
        }
        ++j;
      }
      if (any || !params.empty()) params.push_back(value);
      // Sequences with another final byte are stepped over without effect.
      if (j < captured.size() && captured[j] == 'm') ApplySgr(params, state);
      i = j + 1;
      continue;
    }
    // The lead byte gives the length and the top bits, each later byte six more: E2 94 80 goes
    // 0x2, 0x94, 0x2500.
    char32_t u = c;
    size_t length = 1;
    if (c >= 0xF0) {
      u = c & 0x07;
      length = 4;
    } else if (c >= 0xE0) {
      u = c & 0x0F;
      length = 3;
    } else if (c >= 0xC0) {
      u = c & 0x1F;
      length = 2;
    }
    for (size_t k = 1; k < length && i + k < captured.size(); ++k) {
      u = u << 6 | (static_cast<unsigned char>(captured[i + k]) & 0x3F);
    }
    i += length;
    ScreenCell cell = state;
    cell.character = u;
    row.push_back(cell);
  }
  // Output without a last newline still yields its last row.
  if (!row.empty()) {
    row.resize(columns);
    screen.push_back(row);
  }
  return screen;
}

namespace {

// The server's settings, read as it starts, before any session is made: panes stay once their
// program has ended, with its status. (Set by a command instead, they can come too late for a
// program that ends at once, or to a server that has already gone for want of a session.)
const std::string& TmuxConfiguration() {
  // Written once a test process, and removed when it ends.
  struct File {
    std::string path;
    File()
        : path((std::filesystem::temp_directory_path() /
                ("qpl1-test-tmux-" + std::to_string(getpid()) + ".conf"))
                   .string()) {
      // The stream is a temporary, closed at the end of this statement, so the file is complete
      // before tmux reads it.
      std::ofstream(path) << "set-option -g remain-on-exit on\n";
    }
    ~File() { std::remove(path.c_str()); }
  };
  static const File file;
  return file.path;
}

}  // namespace

// Starts nothing yet. The process id keeps test processes apart and the serial keeps terminals
// within one process apart.
TmuxTerminal::TmuxTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
  static std::atomic<int> serial{0};
  socket_ = "qpl1-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

TmuxTerminal::~TmuxTerminal() {
  // Without a server tmux only complains, and the redirection hides that.
  Tmux("kill-server 2>/dev/null");
}

// The arguments reach the shell as they are, so callers quote what needs it.
std::string TmuxTerminal::Tmux(const std::string& arguments) const {
  return RunCapturingOutput("tmux -L " + socket_ + " -f " + TmuxConfiguration() + " " + arguments);
}

void TmuxTerminal::Start(const std::string& command, const std::string& directory,
                         const std::map<std::string, std::string>& environment) {
  std::string exports;
  for (const auto& [name, value] : environment) exports += name + "=" + ShellQuote(value) + " ";
  // A failing `cd` ends the pane instead of running the command elsewhere.
  std::string inner = "cd " + ShellQuote(directory) + " && exec env " + exports + command;
  // Quoted twice, because the shell under popen takes off one layer and the one tmux starts takes
  // off the next.
  Tmux("new-session -d -x " + std::to_string(columns_) + " -y " + std::to_string(rows_) +
       " -s test " + ShellQuote("/bin/sh -c " + ShellQuote(inner)));
}

// Unquoted, so several key names can go in one call, and literal text with spaces needs ShellQuote
// first.
void TmuxTerminal::SendKeys(const std::string& keys, bool literal) {
  Tmux("send-keys -t test " + std::string(literal ? "-l " : "") + keys);
}

void TmuxTerminal::SendBytes(const std::string& bytes) {
  std::string hex;
  char part[8];
  // Unsigned, or bytes from 0x80 up could print as 0xffffffc3 and overrun `part`.
  for (unsigned char c : bytes) {
    std::snprintf(part, sizeof part, "0x%02x ", c);
    hex += part;
  }
  Tmux("send-keys -t test -H " + hex);
}

void TmuxTerminal::Resize(int columns, int rows) {
  // Capture cuts and pads rows to this width, so it has to follow the window.
  columns_ = columns;
  rows_ = rows;
  Tmux("resize-window -t test -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

Screen TmuxTerminal::Capture() const {
  // -e keeps the colours and -N the trailing spaces, so coloured blanks at a row's end survive.
  return ParseCapture(Tmux("capture-pane -t test -e -p -N"), columns_);
}

std::string TmuxTerminal::CaptureText() const {
  // Without -e no colour sequence can split a text being searched for.
  return Tmux("capture-pane -t test -p");
}

// Padded with spaces to the full width; a row off the screen gives an empty string.
std::string TmuxTerminal::RowText(int row) const {
  Screen screen = Capture();
  std::string text;
  if (row < 1 || row > static_cast<int>(screen.size())) return text;
  for (const ScreenCell& cell : screen[row - 1]) pc::AppendUtf8(text, cell.character);
  return text;
}

bool TmuxTerminal::WaitFor(const std::function<bool()>& ready,
                           std::chrono::milliseconds timeout) const {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look catches what came true during the final sleep, and makes a zero timeout check
  // once.
  return ready();
}

bool TmuxTerminal::WaitForText(std::string_view text, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return CaptureText().find(text) != std::string::npos; }, timeout);
}

bool TmuxTerminal::PaneDead() const {
  return Tmux("display-message -p -t test '#{pane_dead}'").starts_with("1");
}

int TmuxTerminal::ExitStatus() const {
  // The leading 0 keeps stoi from throwing when tmux prints nothing: "3" reads as 03, an empty
  // answer as 0. A running program therefore also gives 0, so ask PaneDead first.
  return std::stoi("0" + Tmux("display-message -p -t test '#{pane_dead_status}'"));
}

int TmuxTerminal::PanePid() const {
  // 0 when tmux gave no process id.
  return std::stoi("0" + Tmux("display-message -p -t test '#{pane_pid}'"));
}

}  // namespace testing_terminal
