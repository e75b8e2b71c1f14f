#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The last character of a ReadKey result: for an extended key, NUL and the scan code, it is the
// scan code, so an extended key acts as the character of its scan code. 0 when no key waited.
// Compared with the pc::scan and pc::key codes.
inline uint8_t KeyCharacter(const std::string& key) {
  return key.empty() ? 0 : static_cast<uint8_t>(key.back());
}

// "A" to "Z" become "a" to "z"; every other character stays.
inline uint8_t LowerCased(uint8_t character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<uint8_t>(character - 'A' + 'a')
                                                : character;
}

}  // namespace shell
