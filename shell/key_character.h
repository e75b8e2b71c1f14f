#pragma once

#include <string>

namespace shell {

// The last character of a ReadKey result: for an extended key, NUL and the scan code, it is the
// scan code, so an extended key acts as the character of its scan code. '\0' when no key waited.
inline char KeyCharacter(const std::string& key) {
  return key.empty() ? '\0' : key.back();
}

// "A" to "Z" become "a" to "z"; every other character stays.
inline char LowerCased(char character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

}  // namespace shell
