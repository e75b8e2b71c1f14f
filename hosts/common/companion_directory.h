#pragma once

#include <string>

namespace host {

// The directory of the companion programs, found relative to the running executable
// (bin/../libexec/qpl1, in the build tree and once installed); empty when it is not there.
std::string CompanionDirectory();

// Why the commands cannot be run with `directory` first on their PATH, as the refusal says it;
// empty when they can. PATH parts its entries at ':', which no quoting escapes.
std::string CompanionDirectoryRefusal(const std::string& directory);

}  // namespace host
