#pragma once

#include <string>
#include <string_view>

#include "console/call_site.h"

namespace console {

// The address of a failing call: a stable code of its place in the program, four upper-case hex
// digits, ":", four more, so the same fault always reports the same address.
std::string FaultAddress(CallSite where);

// "<message> in module QPL1     at address XXXX:XXXX", without the new lines around it.
std::string ErrorReportLine(std::string_view message, CallSite where);

inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

}  // namespace console
