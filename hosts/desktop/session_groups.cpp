/*
 * Walks the numbered directories of /proc, reads state, group and session from each stat line, and
 * gathers the distinct groups of one session. The result is a snapshot, as processes can start or
 * end during the walk.
 */
#include "hosts/desktop/session_groups.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace host {

namespace {

struct ProcessIds {
  char state = 'Z';
  pid_t group = 0;
  pid_t session = 0;
};

// From /proc/PID/stat: the fields after the command's name, which may itself hold ')'.
bool ReadProcessIds(const std::filesystem::path& stat, ProcessIds& ids) {
  std::ifstream file(stat);
  std::string line;
  if (!std::getline(file, line)) return false;
  // The last ')' ends the name: "7 (a) b) S 1 7 7" leaves the fields S 1 7 7.
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return false;
  std::istringstream fields(line.substr(nameEnd + 1));
  pid_t parent = 0;
  return static_cast<bool>(fields >> ids.state >> parent >> ids.group >> ids.session);
}

bool AllDigits(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::vector<pid_t> ProcessGroupsOfSession(pid_t session) {
  std::vector<pid_t> groups;
  std::error_code error;
  // With the error code, a failure partway does not throw: the groups found so far are returned.
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    if (!AllDigits(entry->path().filename().string())) continue;
    ProcessIds ids;
    // A process may end while it is read: it is simply not counted.
    if (!ReadProcessIds(entry->path() / "stat", ids)) continue;
    // An ended process keeps its /proc entry until its parent collects it, so it must be left out
    // here.
    if (ids.session != session || ids.state == 'Z' || ids.state == 'X') continue;
    if (std::find(groups.begin(), groups.end(), ids.group) == groups.end()) {
      groups.push_back(ids.group);
    }
  }
  return groups;
}

}  // namespace host
