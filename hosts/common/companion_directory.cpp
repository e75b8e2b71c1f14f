/*
 * Works out where the companion programs lie from the running executable's own path, and words the
 * refusal for a directory that PATH could not carry.
 */
#include "hosts/common/companion_directory.h"

#include <filesystem>
#include <system_error>

namespace host {

std::string CompanionDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  // The first parent_path drops the executable's name and the second its directory: /opt/q/bin/x
  // gives /opt/q/libexec/qpl1.
  std::filesystem::path companions = executable.parent_path().parent_path() / "libexec" / "qpl1";
  if (!std::filesystem::is_directory(companions, error)) return "";
  return companions.lexically_normal().string();
}

std::string CompanionDirectoryRefusal(const std::string& directory) {
  if (directory.find(':') == std::string::npos) return "";
  return "the companion programs' directory " + directory +
         " cannot go on PATH: its name holds ':', which parts PATH's entries; install or build "
         "qpl1 under a path without ':'";
}

}  // namespace host
