#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "hosts/desktop/child_command.h"
#include "pc/dos_error.h"

namespace host {

// A process on a pseudo-terminal of its own: the leader of a new session with the terminal as its
// controlling one, so its shell's job control works. Ends with a hang-up when let go.
class PtyChild {
 public:
  struct Size {
    int rows;
    int columns;
  };

  // Starts `command` in `workingDirectory` (empty for ours); nullptr with `error` set when the
  // terminal cannot be made, the directory entered or the program run.
  static std::unique_ptr<PtyChild> Start(const ChildCommand& command,
                                         const std::string& workingDirectory, Size size,
                                         pc::DosError& error);

  // A child still there is hung up with every job of its session, and whatever of them stays is
  // killed a second later (command_jobs_end.h).
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Readable (to poll) while the child has written something, has ended, or input waits for room.
  int ReadyDescriptor() const { return ready_; }

  struct ReadResult {
    bool drained = false;  // nothing more to read for now, or ever
  };
  // Appends at most `limit` bytes of what the child wrote, without waiting.
  ReadResult Read(std::string& output, size_t limit);

  // Sends bytes to the child as typed input; what the terminal has no room for yet waits for the
  // next call of Write or Read.
  void Write(std::string_view bytes);

  // Ends the child now as letting it go does: its session hung up, killed a second later if it
  // stays. What the destructor does then is already done.
  void End() { EndChild(); }

  // Collects the child's exit when it has come; true once it has.
  bool Reap();
  pid_t pid() const { return pid_; }

 private:
  PtyChild(int master, pid_t pid);
  void FlushInput();
  void WatchOutput(bool pendingInput);
  void EndChild();

  int master_;
  pid_t pid_;
  int exitWatch_ = -1;  // a pidfd, readable once the child has ended
  int ready_ = -1;      // an epoll set of the terminal and the exit watch
  bool reaped_ = false;
  bool hungUp_ = false;
  bool watchingOutput_ = false;
  std::string pendingInput_;
};

}  // namespace host
