#pragma once

#include <optional>
#include <string_view>

namespace reader {

enum class ReaderAction { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kLeave };

// What a key read by ReadKey ("" for none, one character, or NUL and a scan code) asks of the
// reader; nothing for a key it does not use.
std::optional<ReaderAction> ActionOfKey(std::string_view keyRead);

}  // namespace reader
