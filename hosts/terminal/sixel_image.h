#pragma once

#include <string>

#include "hosts/terminal/picture_view.h"

namespace host {

// One sixel image at the cursor: lines firstLine..lastLine of the picture scaled (nearest
// neighbour) to width x height, so a band of a picture goes out without the rest. The PC's 16
// colours are its colour registers, and every pixel of the band is painted (black too), so it
// covers whatever stood there before.
void AppendSixels(std::string& out, PictureView picture, int width, int height, int firstLine,
                  int lastLine);

}  // namespace host
