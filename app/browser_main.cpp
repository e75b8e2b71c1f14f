// The web page's program: the menu shell in the browser host, with the page's DOS and the VGA
// font built in.
#include "app/browser_dos.h"
#include "hosts/browser/browser_host.h"
#include "hosts/browser/page_bridge.h"
#include "hosts/browser/vga_font.h"
#include "shell/main_menu.h"

int main() {
  host::RunInBrowser(host::BrowserPage(),
                     [](console::Console& console) { shell::RunMainMenu(console); },
                     {.textFont = host::BuiltInTextFont(), .dos = app::MakeBrowserDos});
  return 0;
}
