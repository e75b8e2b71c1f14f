#pragma once

#include <string>
#include <string_view>

#include "console/source_place.h"

namespace console {

// The address of a failing call: a stable code of its place in the program, four upper-case hex
// digits, ":", four more, so the same fault always reports the same address.
std::string FaultAddress(const SourcePlace& where);

// "<message> in module QPL1     at address XXXX:XXXX", without the new lines around it.
std::string ErrorReportLine(std::string_view message, const SourcePlace& where);

inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

}  // namespace console
