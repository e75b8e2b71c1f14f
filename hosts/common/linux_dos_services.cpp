/*
 * Carries out DOS's command and rename requests with Linux calls and gives their failures back as
 * DOS errors. A command line becomes an argument list and an environment, is spawned as a child
 * process and waited for. A rename is resolved against the working directory from the settings,
 * and its errno is then translated. That directory is applied to the child or to the names, so the
 * host's own current directory stays as it is.
 */
#include "hosts/common/linux_dos_services.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/common/rename_without_replacing.h"

extern char** environ;

namespace host {

using pc::DosError;

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An empty path stands for the current directory, which is what DirectoryOf gives for a bare name.
bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "a/b" gives "a", "b" gives an empty string, and "/b" gives "/", since cutting at the slash would
// leave nothing of the root.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

DosError RenameError(int error, const std::string& oldPath, const std::string& newPath) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // The errno doesn't tell a missing file from a missing directory, nor which side it was on,
      // so both directories are looked at after the failure.
      if (!DirectoryExists(DirectoryOf(oldPath)) || !DirectoryExists(DirectoryOf(newPath))) {
        return DosError::kPathNotFound;
      }
      return DosError::kFileNotFound;
    case EEXIST:
    case ENOTEMPTY:
      return DosError::kFileAlreadyExists;
    case EXDEV:
      return DosError::kRenameAcrossDisks;
    default:
      return DosError::kIllegalFunctionCall;
  }
}

}  // namespace

// A variable set to nothing counts as unset, and the next choice is tried.
std::string CommandInterpreter() {
  if (std::string comspec = EnvironmentValue("COMSPEC"); !comspec.empty()) return comspec;
  if (std::string shell = EnvironmentValue("SHELL"); !shell.empty()) return shell;
  return "/bin/sh";
}

// The companion directory goes in front of PATH, so its programs are found first: "/c" with
// "PATH=/bin" gives "PATH=/c:/bin". With no companion directory the environment is copied
// unchanged.
std::vector<std::string> CommandEnvironment(const std::string& companionDirectory) {
  std::vector<std::string> variables;
  bool pathSeen = false;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable = *entry;
    if (!companionDirectory.empty() && variable.starts_with("PATH=")) {
      std::string path = "PATH=" + companionDirectory;
      // An empty PATH gets no colon, because an empty entry after it would stand for the current
      // directory.
      if (variable.size() > 5) path += ":" + std::string(variable.substr(5));
      variables.push_back(std::move(path));
      pathSeen = true;
    } else {
      variables.emplace_back(variable);
    }
  }
  // Without a PATH to extend, the usual system directories are added, or the child would find only
  // the companions.
  if (!companionDirectory.empty() && !pathSeen) {
    variables.push_back("PATH=" + companionDirectory + ":/usr/local/bin:/usr/bin:/bin");
  }
  return variables;
}

DosError CommandStartError(int error) {
  return (error == ENOMEM || error == EAGAIN) ? DosError::kOutOfMemory
                                              : DosError::kIllegalFunctionCall;
}

std::vector<std::string> CommandArguments(std::string_view line) {
  std::vector<std::string> arguments{CommandInterpreter()};
  // An empty line starts the interpreter with no arguments; otherwise the line stays one argument
  // after "-c", so the interpreter does the splitting and quoting.
  if (!line.empty()) {
    arguments.push_back("-c");
    arguments.emplace_back(line);
  }
  return arguments;
}

pc::DosError LinuxDosServices::RunCommandLine(std::string_view line) {
  std::vector<std::string> commandArguments = CommandArguments(line);
  const std::string& interpreter = commandArguments.front();
  // These pointers reach into the strings of `commandArguments`, which must stay alive and
  // unchanged until the spawn; the same goes for `environment` below. Both arrays end with a null
  // pointer, as the spawn calls require.
  std::vector<char*> arguments;
  for (std::string& argument : commandArguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);

  std::vector<std::string> environment = CommandEnvironment(settings_.companionDirectory);
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!settings_.workingDirectory.empty()) {
    // Changes directory in the child only.
    posix_spawn_file_actions_addchdir_np(&actions, settings_.workingDirectory.c_str());
  }
  // The child gets the usual dispositions back, whatever the shell ignores while it waits.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTSTP);
  sigaddset(&defaults, SIGTTOU);
  sigaddset(&defaults, SIGTTIN);
  sigset_t noneBlocked;
  // An empty mask leaves no signal blocked in the child, whatever this thread blocks.
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  // Without these flags the two signal sets above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  DosError result = DosError::kNone;
  pid_t child = 0;
  // A bare name such as "bash" is looked up along PATH; one with a slash is used as the path it
  // is.
  bool searchPath = interpreter.find('/') == std::string::npos;
  int spawned = searchPath ? posix_spawnp(&child, interpreter.c_str(), &actions, &attributes,
                                          arguments.data(), environmentPointers.data())
                           : posix_spawn(&child, interpreter.c_str(), &actions, &attributes,
                                         arguments.data(), environmentPointers.data());
  // The spawn calls return the error number instead of setting errno.
  if (spawned != 0) {
    result = CommandStartError(spawned);
  } else {
    int status = 0;
    // A signal may interrupt the wait, which then starts again so that the child is reaped. Its
    // exit status is not passed on: a command that ran and failed still gives kNone.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

pc::DosError LinuxDosServices::RenameFile(std::string_view oldName, std::string_view newName) {
  const std::string base =
      settings_.workingDirectory.empty() ? std::string() : settings_.workingDirectory + "/";
  // A name starting with a slash stands as it is; with working directory "/w", "A.DAT" becomes
  // "/w/A.DAT".
  std::string oldPath = (oldName.starts_with('/') ? "" : base) + std::string(oldName);
  std::string newPath = (newName.starts_with('/') ? "" : base) + std::string(newName);
  const RenameOutcome outcome = RenameWithoutReplacing(oldPath, newPath);
  if (outcome.error == 0) return DosError::kNone;
  // Both names hold the file: not the rename asked for, and not a missing or existing name either.
  if (outcome.bothNamesLeft) return DosError::kIllegalFunctionCall;
  return RenameError(outcome.error, oldPath, newPath);
}

}  // namespace host
