#pragma once

namespace console {

// Where in the program a console service was called: the caller's file and line, as a default
// argument takes them at the call. Both of the compilers the program is built with (g++ natively,
// clang for the page) give these alike, where they do not agree on a call's column, and clang's
// library for the page has no std::source_location.
struct CallSite {
  const char* file = "";
  unsigned line = 0;

  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) noexcept {
    return {file, line};
  }
};

}  // namespace console
