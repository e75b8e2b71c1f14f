#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// kitty's picture: one image, placed once and from then on edited where the picture changed
// (rectangles of its pixels replaced) and moved within itself where the picture scrolled, so the
// terminal gets only what changed and never shows a moment without a picture.
class KittyImage {
 public:
  struct Cells {
    int columns;
    int rows;
  };
  // Places `png` at the cursor, `offsetX` and `offsetY` pixels into its cell, replacing the image
  // shown. With `scaledTo` kitty scales it to that many cells; without, it shows pixel for pixel.
  // The cursor stays where it is.
  void AppendPlace(std::string& out, std::string_view png, int offsetX, int offsetY,
                   std::optional<Cells> scaledTo);
  // `png` over the image's pixels from (x, y), replacing them.
  void AppendEdit(std::string& out, std::string_view png, int x, int y, int width, int height);
  // Copies the image's lines sourceY.. to destinationY.. (`height` lines, `width` pixels of each);
  // the two may not overlap.
  void AppendCopy(std::string& out, int sourceY, int destinationY, int width, int height);
  // Takes the picture off the terminal: kitty keeps it over the text otherwise.
  void AppendLeave(std::string& out);

 private:
  static constexpr int kId = 3615;
};

// iTerm2's inline image at the cursor, scaled to columns x rows cells.
void AppendIterm2Image(std::string& out, std::string_view png, int columns, int rows);

}  // namespace host
