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

  void MoveTo(int16_t x, int16_t y) {
    position_ = {x, y};
    onPicture_.reset();
  }

  // The pointer at a point of the monitor's picture, as shares of its width and height (0 up to
  // 1), for a host that sees the pointer on its screen rather than in a mode's pixels: function 3
  // then answers in pixels of the mode that shows when it is called, so a mode switch alone does
  // not move the pointer.
  void PlaceOnPicture(double across, double down) { onPicture_ = PicturePoint{across, down}; }

  // Function 3, get position and button status, in a mode `width` x `height` pixels large (the
  // text mode's are the driver's 640 x 200, 8 a cell); the buttons are never asked for.
  std::optional<Position> QueryPosition(int width, int height) const {
    if (!installed_) return std::nullopt;
    if (!onPicture_) return position_;
    const auto pixel = [](double share, int size) {
      const int at = static_cast<int>(share * size);
      return static_cast<int16_t>(at < 0 ? 0 : at >= size ? size - 1 : at);
    };
    return Position{pixel(onPicture_->across, width), pixel(onPicture_->down, height)};
  }

  // The text mode's pixels as the driver counts them.
  static constexpr int kTextModeWidth = 640;
  static constexpr int kTextModeHeight = 200;

 private:
  struct PicturePoint {
    double across;
    double down;
  };

  bool installed_ = true;
  Position position_;
  std::optional<PicturePoint> onPicture_;
};

}  // namespace pc
