#pragma once

#include <cstdint>

namespace pc {

// One entry of the BIOS keyboard buffer: a character, or NUL and a scan code for an extended key
// (the arrows, the function keys, Alt combinations and the like).
struct BiosKey {
  uint8_t character = 0;
  uint8_t scanCode = 0;

  static constexpr BiosKey Char(uint8_t code) { return {code, 0}; }
  static constexpr BiosKey Extended(uint8_t scan) { return {0, scan}; }
  constexpr bool IsExtended() const { return character == 0; }
  friend constexpr bool operator==(BiosKey, BiosKey) = default;
};

// Scan codes the program and the hosts name.
namespace scan {
inline constexpr uint8_t kCtrl2 = 3;
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1-F10 are 59-68
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kShiftF1 = 84;  // Shift+F1-F10 are 84-93
inline constexpr uint8_t kCtrlF1 = 94;   // Ctrl+F1-F10 are 94-103
inline constexpr uint8_t kAltF1 = 104;   // Alt+F1-F10 are 104-113
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPageDown = 118;
inline constexpr uint8_t kCtrlHome = 119;
inline constexpr uint8_t kAlt1 = 120;  // Alt+1..9 are 120-128, Alt+0 129
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
inline constexpr uint8_t kCtrlPageUp = 132;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kShiftF11 = 135;  // Shift+F12 136
inline constexpr uint8_t kCtrlF11 = 137;   // Ctrl+F12 138
inline constexpr uint8_t kAltF11 = 139;    // Alt+F12 140
}  // namespace scan

// Characters of the keys that arrive as one.
namespace key {
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
}  // namespace key

}  // namespace pc
