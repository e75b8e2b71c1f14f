// The window host's own executable, which qpl1 becomes when the window is chosen: the window's
// libraries (SDL and what it draws on) are loaded only by a start that opens one.
#include "hosts/desktop/desktop_host.h"
#include "shell/main_menu.h"

int main(int argc, char** argv) {
  // qpl1 has found the companions and said everything about the command line already.
  const std::string companionDirectory = argc > 1 ? argv[1] : "";
  return host::RunInWindow([](console::Console& console) { shell::RunMainMenu(console); },
                           {.companionDirectory = companionDirectory});
}
