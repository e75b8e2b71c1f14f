#pragma once

// Where a console service was called from, for the error report's address. Emscripten's libc++
// has no <source_location> yet; its clang knows the same builtins g++'s header is made of.
#if __has_include(<source_location>)
#include <source_location>
#endif

#include <cstdint>

namespace console {

#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       const char* function = __builtin_FUNCTION(),
                                       uint_least32_t line = __builtin_LINE(),
                                       uint_least32_t column = __builtin_COLUMN()) noexcept {
    SourcePlace place;
    place.file_ = file;
    place.function_ = function;
    place.line_ = line;
    place.column_ = column;
    return place;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};
#endif

}  // namespace console
