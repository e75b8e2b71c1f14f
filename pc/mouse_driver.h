#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// The mouse driver behind interrupt 33h, of which the program uses only function 3: the pointer's
// position in pixels of the current display mode. The host moves the pointer; a PC may have no
// driver at all, and then nothing answers the call.
class MouseDriver {
 public:
  struct Position {
    int16_t x = 0;
    int16_t y = 0;
    friend constexpr bool operator==(Position, Position) = default;
  };

  bool installed() const { return installed_; }
  void Install() { installed_ = true; }
  void Remove() { installed_ = false; }

  void MoveTo(int16_t x, int16_t y) { position_ = {x, y}; }

  // Function 3, get position and button status; the buttons are never asked for.
  std::optional<Position> QueryPosition() const {
    if (!installed_) return std::nullopt;
    return position_;
  }

 private:
  bool installed_ = true;
  Position position_;
};

}  // namespace pc
