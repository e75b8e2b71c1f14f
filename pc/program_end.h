#pragma once

#include <string>

namespace pc {

// Thrown when the program ends, through EndProgram or after an error report, so that every frame
// unwinds and the host gives the terminal back before the process exits. The exit code is 0 on
// every end.
struct ProgramEnd {
  // The error report as written, or empty for an ordinary end.
  std::string report;
};

// Thrown by a host when the person interrupts the program where its keys cannot reach it (at the
// host's notice that the screen does not fit): it ends as an interrupt ends it, the terminal given
// back. An error report on the screen at that moment goes with it, so the host can still print it.
struct ProgramInterrupted {
  std::string report;
};

}  // namespace pc
