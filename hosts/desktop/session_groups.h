#pragma once

#include <sys/types.h>

#include <vector>

namespace host {

// The process groups that hold a live (not yet ended) process of `session`, as /proc tells them;
// none where /proc cannot be read.
std::vector<pid_t> ProcessGroupsOfSession(pid_t session);

}  // namespace host
