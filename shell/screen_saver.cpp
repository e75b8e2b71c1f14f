#include "shell/screen_saver.h"

namespace shell {

// The graphics effects are not built yet: the saver returns at once and the menu redraws.
void ScreenSaver(console::Console&) {}

}  // namespace shell
