#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/dos_outcomes.h"
#include "hosts/posix/command_job.h"
#include "pc/dos_services.h"

namespace host {

struct LinuxDosSettings {
  // Where the commands run and the renames happen; empty for the current directory.
  std::string workingDirectory;
  // Put first on the child's PATH so the companion programs are found; empty for none.
  std::string companionDirectory;
  // NAME=value set for the child of a command line and never for the interactive interpreter;
  // empty for none.
  std::string commandLineMarker;
  // The terminal each command runs on as a job of its own; fd -1 for none.
  JobTerminal terminal;
};

// DOS's command interpreter and rename, played by Linux: the interpreter is COMSPEC, else SHELL,
// else /bin/sh, run as `interpreter -c LINE` in a job of its own (see command_job.h); a rename
// never replaces an existing file.
class LinuxDosServices : public pc::DosServices {
 public:
  explicit LinuxDosServices(LinuxDosSettings settings = {}) : settings_(std::move(settings)) {}
  pc::DosError RunCommandLine(std::string_view line) override;
  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override;

 private:
  LinuxDosSettings settings_;
};

// The interpreter a command line runs through, from the environment.
std::string CommandInterpreter();

// The arguments a command line runs with, the interpreter's name first: `interpreter -c LINE`, or
// the interpreter alone for an empty line.
std::vector<std::string> CommandArguments(std::string_view line);

// The environment a command runs in: ours, with the companions' directory (if any) first on PATH.
std::vector<std::string> CommandEnvironment(const std::string& companionDirectory);

}  // namespace host
