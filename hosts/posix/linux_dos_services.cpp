/*
 * Runs DOS command lines and renames on Linux and hands back each result as a DosError. For a
 * command, the arguments and the environment are built first, then passed with the directory and
 * terminal to RunCommandJob, whose nonzero result is translated by CommandStartError. An empty
 * line selects the interactive interpreter, which gets neither -c nor the marker.
 */
#include "hosts/posix/linux_dos_services.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/common/dos_outcomes.h"
#include "hosts/posix/command_job.h"
#include "hosts/posix/rename_without_replacing.h"

extern char** environ;

namespace host {

using pc::DosError;

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The environment of a command: a command line's child gets the marker and nothing it starts
// inherits it from the shell; the interactive interpreter starts whatever it runs on the terminal
// as the person left it.
std::vector<std::string> MarkedEnvironment(const LinuxDosSettings& settings, bool commandLine) {
  std::vector<std::string> variables = CommandEnvironment(settings.companionDirectory);
  const std::string& marker = settings.commandLineMarker;
  if (marker.empty()) return variables;
  // The '=' stays in the prefix, so a marker "AB=1" removes an inherited "AB=0" but leaves "ABC=2"
  // alone.
  const std::string markerName = marker.substr(0, marker.find('=') + 1);
  std::erase_if(variables,
                [&](const std::string& variable) { return variable.starts_with(markerName); });
  if (commandLine) variables.push_back(marker);
  return variables;
}

}  // namespace

std::string CommandInterpreter() {
  // A variable that is set but empty counts as unset, so the next choice is tried.
  if (std::string comspec = EnvironmentValue("COMSPEC"); !comspec.empty()) return comspec;
  if (std::string shell = EnvironmentValue("SHELL"); !shell.empty()) return shell;
  return "/bin/sh";
}

std::vector<std::string> CommandEnvironment(const std::string& companionDirectory) {
  std::vector<std::string> variables;
  bool pathSeen = false;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable = *entry;
    if (!companionDirectory.empty() && variable.starts_with("PATH=")) {
      std::string path = "PATH=" + companionDirectory;
      // With "/c" as the companions' directory, "PATH=/bin" becomes "PATH=/c:/bin". An empty PATH
      // gets no colon, since an empty element would mean the current directory.
      if (variable.size() > 5) path += ":" + std::string(variable.substr(5));
      variables.push_back(std::move(path));
      pathSeen = true;
    } else {
      variables.emplace_back(variable);
    }
  }
  // Without an inherited PATH the usual system directories are added, or the child would find only
  // the companions.
  if (!companionDirectory.empty() && !pathSeen) {
    variables.push_back("PATH=" + companionDirectory + ":/usr/local/bin:/usr/bin:/bin");
  }
  return variables;
}

std::vector<std::string> CommandArguments(std::string_view line) {
  std::vector<std::string> arguments{CommandInterpreter()};
  if (!line.empty()) {
    arguments.push_back("-c");
    arguments.emplace_back(line);
  }
  return arguments;
}

pc::DosError LinuxDosServices::RunCommandLine(std::string_view line) {
  JobCommand command;
  command.arguments = CommandArguments(line);
  command.environment = MarkedEnvironment(settings_, !line.empty());
  command.workingDirectory = settings_.workingDirectory;
  command.terminal = settings_.terminal;
  const int error = RunCommandJob(command);
  return error == 0 ? DosError::kNone : CommandStartError(error);
}

pc::DosError LinuxDosServices::RenameFile(std::string_view oldName, std::string_view newName) {
  // Only relative names get the base: with "/work", "a.txt" becomes "/work/a.txt" while "/tmp/a"
  // stays as it is.
  const std::string base =
      settings_.workingDirectory.empty() ? std::string() : settings_.workingDirectory + "/";
  std::string oldPath = (oldName.starts_with('/') ? "" : base) + std::string(oldName);
  std::string newPath = (newName.starts_with('/') ? "" : base) + std::string(newName);
  return RenameError(RenameWithoutReplacing(oldPath, newPath), oldPath, newPath);
}

}  // namespace host
