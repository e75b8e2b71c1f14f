#pragma once

#include <signal.h>

namespace host {

// A process outside the terminal's foreground group (a child has it) that changes the terminal's
// modes or foreground gets SIGTTOU, which would stop it: blocked meanwhile, the change is made.
class TerminalStopsBlocked {
 public:
  TerminalStopsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTTOU);
    sigprocmask(SIG_BLOCK, &stops, &saved_);
  }
  ~TerminalStopsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  TerminalStopsBlocked(const TerminalStopsBlocked&) = delete;
  TerminalStopsBlocked& operator=(const TerminalStopsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace host
