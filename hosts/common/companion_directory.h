#pragma once

#include <string>

namespace host {

// The directory of the companion programs, found relative to the running executable
// (bin/../libexec/qpl1, in the build tree and once installed); empty when it is not there.
std::string CompanionDirectory();

}  // namespace host
