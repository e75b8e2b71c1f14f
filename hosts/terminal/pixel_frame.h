#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/graphics_frame.h"
#include "hosts/terminal/inline_image.h"
#include "hosts/terminal/picture_view.h"
#include "pc/display_adapter.h"
#include "pc/picture_damage.h"

namespace host {

// The image of a picture in pixels on the terminal: its size, the cell its top-left corner is in
// (counted from 0) and how far into that cell.
struct ImageGeometry {
  int width = 0;
  int height = 0;
  int column = 0;
  int row = 0;
  int offsetX = 0;
  int offsetY = 0;
  // kitty without the cell size: the picture at its own size, scaled by kitty to the cells.
  std::optional<KittyImage::Cells> scaledTo;
};

// The picture in pixels as the terminal shows it (kitty's image, sixels, iTerm2's image): a copy
// at the picture's own size of what was sent, so that a frame sends what differs from it and
// nothing else, one changed region at a time, and kitty moves what scrolled within its image.
class PixelFrame {
 public:
  using Clock = std::chrono::steady_clock;

  // A new picture on a terminal just cleared to black; the next frame starts it.
  void Start(GraphicsProtocol protocol, FramePlacement placement,
             const GraphicsOutputSettings& settings, const pc::DisplayAdapter& display);
  // What brings the terminal up to `picture`, `damage` its changes since the last frame (null:
  // unknown). Stops between two bands of the terminal's pixels once `deadline` has passed (at
  // least one band a frame); whether anything is left for the next frame then.
  bool Append(std::string& out, PictureView picture, const pc::PictureDamage* damage,
              Clock::time_point deadline);
  // Takes kitty's image off the terminal.
  void AppendLeave(std::string& out) { kitty_.AppendLeave(out); }

  const ImageGeometry& image() const { return image_; }

 private:
  void MoveScrolled(std::string& out, pc::PictureDamage::Scroll scroll);
  void AppendRegion(std::string& out, PictureView picture, PixelRectangle region);
  bool AppendCheaperOfEachOrAll(std::string& out, PictureView picture,
                                const std::vector<PixelRectangle>& regions);

  GraphicsProtocol protocol_ = GraphicsProtocol::kKitty;
  FramePlacement placement_;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  ImageGeometry image_;
  bool started_ = false;
  std::vector<uint8_t> shownPixels_;
  KittyImage kitty_;
};

// Where kitty's or the sixels' image goes for `placement`.
ImageGeometry ImageFor(GraphicsProtocol protocol, FramePlacement placement,
                       const GraphicsOutputSettings& settings, const pc::DisplayAdapter& display);

}  // namespace host
