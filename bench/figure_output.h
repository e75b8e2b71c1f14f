#pragma once

#include <chrono>
#include <cstdio>
#include <string_view>

namespace bench {

template <class Rep, class Period>
double Milliseconds(std::chrono::duration<Rep, Period> span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

template <class Rep, class Period>
double Seconds(std::chrono::duration<Rep, Period> span) {
  return std::chrono::duration<double>(span).count();
}

// One figure as a line "name value" for bench/run, flushed: the figures of a long run reach it
// as they come, not all at the end.
inline void Print(std::string_view name, double value) {
  std::printf("%.*s %.3f\n", static_cast<int>(name.size()), name.data(), value);
  std::fflush(stdout);
}

}  // namespace bench
