#pragma once

#include <cstdint>
#include <string_view>

#include "pc/display_adapter.h"

namespace host {

// The video BIOS's teletype output, through which DOS writes a program's text: at the display
// adapter's cursor, a new line past the last column, the whole screen scrolled up from its last
// row, carriage return, line feed and backspace acting, the bell silent. The page's session
// writes with it, as a DOS child writes over the program's screen.
class Teletype {
 public:
  Teletype(pc::DisplayAdapter& display, uint8_t attribute)
      : display_(display), attribute_(attribute) {}

  void Write(std::string_view bytes);
  void Put(uint8_t byte);
  // A carriage return and a line feed.
  void NewLine() { Write("\r\n"); }
  // A whole line and its end.
  void Line(std::string_view text) {
    Write(text);
    NewLine();
  }

 private:
  void LineFeed();

  pc::DisplayAdapter& display_;
  uint8_t attribute_;
};

}  // namespace host
