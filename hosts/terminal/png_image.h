#pragma once

#include <string>
#include <string_view>

#include "hosts/terminal/picture_view.h"

namespace host {

// The picture scaled (nearest neighbour) to width x height as a PNG of 4-bit pixels with the PC's
// 16 colours as its palette: the colours stay exact, and a picture of few colours and long runs
// packs into a few kilobytes.
std::string IndexedPng(PictureView picture, int width, int height);
// The same for the part `part` of the scaled picture alone.
std::string IndexedPng(PictureView picture, int width, int height, PixelRectangle part);

void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace host
