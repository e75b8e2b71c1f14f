#pragma once

// The scan codes that the PC's BIOS puts in its buffer for the keys the port knows, as runs of
// consecutive codes: what the decoder's tests and its fuzz target hold every extended key to.

#include <cstdint>
#include <optional>
#include <string_view>

#include "hosts/common/bios_key_table.h"

namespace pc_key_codes {

struct ScanCodeRun {
  uint8_t first;
  uint8_t last;
  std::string_view keys;
};

inline constexpr ScanCodeRun kScanCodeRuns[] = {
    {1, 1, "Alt+Esc"},
    {3, 3, "Ctrl+2"},
    {14, 14, "Alt+Backspace"},
    {15, 15, "Shift+Tab"},
    {16, 27, "Alt+Q to Alt+P, Alt+[, Alt+]"},
    {28, 28, "Alt+Enter"},
    {30, 41, "Alt+A to Alt+L, Alt+;, Alt+', Alt+`"},
    {43, 53, "Alt+\\, Alt+Z to Alt+M, Alt+comma, Alt+., Alt+/"},
    {59, 68, "F1 to F10"},
    {71, 73, "Home, Up, Page Up"},
    {75, 75, "Left"},
    {77, 77, "Right"},
    {79, 83, "End, Down, Page Down, Insert, Delete"},
    {84, 93, "Shift+F1 to Shift+F10"},
    {94, 103, "Ctrl+F1 to Ctrl+F10"},
    {104, 113, "Alt+F1 to Alt+F10"},
    {115, 119, "Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+Page Down, Ctrl+Home"},
    {120, 131, "Alt+1 to Alt+0, Alt+-, Alt+="},
    {132, 134, "Ctrl+Page Up, F11, F12"},
    {135, 140, "Shift+F11, Shift+F12, Ctrl+F11, Ctrl+F12, Alt+F11, Alt+F12"},
    {141, 141, "Ctrl+Up"},
    {145, 148, "Ctrl+Down, Ctrl+Insert, Ctrl+Delete, Ctrl+Tab"},
    {151, 153, "Alt+Home, Alt+Up, Alt+Page Up"},
    {155, 155, "Alt+Left"},
    {157, 157, "Alt+Right"},
    {159, 163, "Alt+End, Alt+Down, Alt+Page Down, Alt+Insert, Alt+Delete"},
    {165, 165, "Alt+Tab"},
};

constexpr bool IsPcScanCode(uint8_t scan) {
  for (const ScanCodeRun& run : kScanCodeRuns) {
    if (scan >= run.first && scan <= run.last) return true;
  }
  return false;
}

// The hosts take their codes from the BIOS key table; a code there that the PC lacks would be a
// fault of the table, caught wherever this list is used.
constexpr bool KeyTableKeepsToThePc() {
  for (const host::keys::ModifiedCodes& codes : host::keys::kNamedKeyCodes) {
    for (std::optional<pc::BiosKey> code :
         {std::optional(codes.plain), codes.shift, codes.ctrl, codes.alt}) {
      if (code && code->IsExtended() && !IsPcScanCode(code->scanCode)) return false;
    }
  }
  for (char32_t character = 0x20; character < 0x7F; ++character) {
    std::optional<uint8_t> scan = host::keys::AltScanCode(character);
    if (scan && !IsPcScanCode(*scan)) return false;
  }
  return true;
}
static_assert(KeyTableKeepsToThePc());

}  // namespace pc_key_codes
