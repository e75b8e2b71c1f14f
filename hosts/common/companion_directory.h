#pragma once

#include <string>

namespace host {

// The directory of the companion programs, found relative to the running executable
// (bin/../libexec/qpl1, in the build tree and once installed); empty when it is not there.
std::string CompanionDirectory();

// Whether `directory` can be an entry of PATH as it is: PATH parts its entries at ':', which no
// quoting escapes.
bool FitsOnPath(const std::string& directory);

}  // namespace host
