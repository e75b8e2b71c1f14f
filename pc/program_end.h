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

}  // namespace pc
