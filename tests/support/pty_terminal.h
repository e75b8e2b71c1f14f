#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// What the started program's environment is built on: the caller's, or nothing but the entries
// given (so a measurement does not depend on whoever runs it).
enum class BaseEnvironment { kInherited, kEmpty };

// A program on a pseudo-terminal of its own, with the caller as the terminal. It is started as a
// shell with job control starts it: in a process group of its own, in the terminal's foreground,
// with a session leader standing by in another group (so stop signals stop it, which they never do
// to a group without such a parent). The session leader ignores the hang-up, so a closed terminal
// reaches the program only through the terminal itself.
//
// Every read notes when its bytes arrived, and every wait for output returns the moment the first
// byte is there, so a key's way to the screen is timed as finely as the scheduler allows.
class PtyTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  PtyTerminal(int columns = 80, int rows = 25);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Runs `argv` in `directory`, with `environment` set over the base.
  void Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::map<std::string, std::string>& environment = {},
             BaseEnvironment base = BaseEnvironment::kInherited);
  // False when the program stopped reading before all of `bytes` went in.
  bool Write(std::string_view bytes, Clock::duration timeout = std::chrono::seconds(10));
  // With a cell size, the terminal also tells its size in pixels, as terminals that draw
  // pixels do.
  void Resize(int columns, int rows, int cellWidthPixels = 0, int cellHeightPixels = 0);
  void Signal(int signalNumber);
  // Closes the terminal under the program, as a closed terminal window does.
  void Hangup();

  // Reads what comes within `timeout`, returning as soon as something came; whether it did.
  bool ReadSome(Clock::duration timeout);
  // Reads until `text` has appeared, or `timeout` passes; whether it did.
  bool ReadUntil(std::string_view text, Clock::duration timeout = std::chrono::seconds(10));
  // The same, for `text` written after the first `offset` bytes of the output.
  bool ReadUntilAfter(size_t offset, std::string_view text,
                      Clock::duration timeout = std::chrono::seconds(10));
  // Reads until more than `size` bytes have come in all, or `timeout` passes; whether they did.
  bool ReadBeyond(size_t size, Clock::duration timeout);
  // Reads until nothing has come for `quiet`, or `timeout` passes.
  void ReadUntilQuiet(Clock::duration quiet, Clock::duration timeout);
  // Reads for the whole of `duration`.
  void ReadFor(Clock::duration duration);

  // Waits for the program to end; its wait status, or nothing if it did not end in time. All it
  // wrote before it ended has been read by then.
  std::optional<int> Wait(Clock::duration timeout = std::chrono::seconds(5));
  // Fills what the terminal holds of the program's output, as one that nobody reads (a frozen
  // remote login) fills up: its next write finds no room. Whether anything went in.
  bool FillOutput();
  // Waits for the program to end, as Wait does, but reads none of its output.
  std::optional<int> WaitWithoutReading(Clock::duration timeout);
  // Waits for the program to stop (each stop is reported once). All it wrote before it stopped
  // has been read by then.
  bool Stopped(Clock::duration timeout = std::chrono::seconds(5));
  // The bytes the program has read so far, from any file (the kernel's count). Bytes written to
  // it have been read once this passes what it was before plus their number; the terminal's
  // own count of waiting input cannot tell, since written bytes take a moment to reach it.
  size_t BytesRead() const;
  bool WaitUntilRead(size_t total, Clock::duration timeout = std::chrono::seconds(5));

  const std::string& output() const { return output_; }
  size_t OutputSize() const { return output_.size(); }
  // When the last bytes read arrived.
  Clock::time_point lastArrival() const { return lastArrival_; }
  // The terminal modes of the pseudo-terminal as the program left them.
  termios Modes() const;
  const termios& modesAtStart() const { return modesAtStart_; }
  pid_t pid() const { return pid_; }

 private:
  // Reads what the terminal holds now, without waiting; whether anything came.
  bool ReadWaiting();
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
  Clock::time_point lastArrival_{};
};

}  // namespace testing_support
