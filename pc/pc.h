#pragma once

#include "pc/display_adapter.h"
#include "pc/keyboard_buffer.h"
#include "pc/mouse_driver.h"

namespace pc {

// The PC the program drives, all in memory: what a host shows and feeds.
struct Pc {
  DisplayAdapter display;
  KeyboardBuffer keyboard;
  MouseDriver mouse;
};

}  // namespace pc
