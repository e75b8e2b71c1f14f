#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// A program on a pseudo-terminal of its own, with the measuring program as its terminal. Every
// read notes when its bytes arrived, and a wait for output returns the moment the first byte is
// there, so a key's way to the screen is timed as finely as the scheduler allows.
class PtySession {
 public:
  PtySession(int columns, int rows);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Runs `argv` in `directory` with exactly `environment` ("NAME=value" entries).
  void Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<std::string>& environment);
  void Write(std::string_view bytes);

  // Reads what comes within `timeout`, returning as soon as something came; whether it did.
  bool ReadSome(Clock::duration timeout);
  // Reads until more than `size` bytes have come in all, or `timeout` passes; whether they did.
  bool ReadBeyond(size_t size, Clock::duration timeout);
  // Reads until `text` stands in the output at or after `from`, or `timeout` passes.
  bool ReadUntil(std::string_view text, size_t from, Clock::duration timeout);
  // Reads until nothing has come for `quiet`, or `timeout` passes.
  void ReadUntilQuiet(Clock::duration quiet, Clock::duration timeout);

  const std::string& output() const { return output_; }
  // When the last bytes read arrived.
  Clock::time_point lastArrival() const { return lastArrival_; }
  pid_t pid() const { return pid_; }

  // Ends the program with SIGTERM (SIGKILL if it lingers) and reaps it.
  void Stop();

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  Clock::time_point lastArrival_{};
};

}  // namespace bench
