#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace host {

// Whether two names are the same letters, small or capital alike (ASCII; the locale plays no part).
// std::equal, not std::ranges::equal: the page's C++ library has no range algorithms yet.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace host
