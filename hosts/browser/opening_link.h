#pragma once

#include <string_view>
#include <vector>

#include "hosts/browser/browser_keys.h"

namespace host {

// The keys a link to the page presses once the menu shows: "?read=N" (1 to 5) opens article N
// (the bar moved down to it, then Enter) and "?help" the help page ('h'), as a person would; Esc
// then comes back to the menu. Any other query presses nothing.
std::vector<BrowserKey> OpeningKeys(std::string_view query);

}  // namespace host
