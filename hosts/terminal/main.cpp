#include "hosts/common/companion_directory.h"
#include "hosts/terminal/terminal_host.h"
#include "shell/main_menu.h"

int main() {
  return host::RunOnTerminal([](console::Console& console) { shell::RunMainMenu(console); },
                             {.companionDirectory = host::CompanionDirectory()});
}
