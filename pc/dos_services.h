#pragma once

#include <cstddef>
#include <string_view>

#include "pc/dos_error.h"

namespace pc {

// The longest command line the interpreter takes: what its tail holds after "/C" and a blank.
inline constexpr size_t kLongestCommandLine = 124;

// The services of DOS that the program uses: the command interpreter and the rename of a file.
// Hosts pass the real ones, or a recorder for tests.
class DosServices {
 public:
  virtual ~DosServices() = default;
  // Runs `line` through the command interpreter and waits for its end; the empty line runs the
  // interpreter alone, interactive. The child's own status is not an error.
  virtual DosError RunCommandLine(std::string_view line) = 0;
  // Renames a file, never replacing an existing one.
  virtual DosError RenameFile(std::string_view oldName, std::string_view newName) = 0;
};

}  // namespace pc
