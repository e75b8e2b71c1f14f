// The web page's program: the menu shell in the browser host, with the page's DOS and the VGA
// font built in.
#include "app/page_dos.h"
#include "hosts/browser/browser_host.h"
#include "hosts/browser/page_bridge.h"
#include "hosts/browser/vga_font.h"
#include "shell/main_menu.h"

int main() {
  host::RunInPage(host::BrowserPage(),
                  [](console::Console& console) { shell::RunMainMenu(console); },
                  {.textFont = host::BuiltInTextFont(), .dos = app::MakePageDos});
  return 0;
}
