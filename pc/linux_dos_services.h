#pragma once

#include <string>

#include "pc/dos_services.h"

namespace pc {

struct LinuxDosSettings {
  // Where the commands run and the renames happen; empty for the current directory.
  std::string workingDirectory;
  // Put first on the child's PATH so the companion programs are found; empty for none.
  std::string companionDirectory;
};

// DOS's command interpreter and rename, played by Linux: the interpreter is COMSPEC, else SHELL,
// else /bin/sh, run as `interpreter -c LINE`; a rename never replaces an existing file.
class LinuxDosServices : public DosServices {
 public:
  explicit LinuxDosServices(LinuxDosSettings settings = {}) : settings_(std::move(settings)) {}
  DosError RunCommandLine(std::string_view line) override;
  DosError RenameFile(std::string_view oldName, std::string_view newName) override;

 private:
  LinuxDosSettings settings_;
};

// The interpreter a command line runs through, from the environment.
std::string CommandInterpreter();

}  // namespace pc
