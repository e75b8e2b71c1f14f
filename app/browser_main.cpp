// The web page's program: the menu shell in the browser host, with the interpreter the page plays
// itself (it has no processes), the reader built in, and the VGA font built in.
#include <memory>
#include <utility>

#include "companions/reader/reader.h"
#include "hosts/browser/browser_host.h"
#include "hosts/browser/look_then_rename.h"
#include "hosts/browser/page_bridge.h"
#include "hosts/browser/vga_font.h"
#include "hosts/common/built_in_dos.h"
#include "shell/main_menu.h"

int main() {
  host::RunInPage(
      host::BrowserPage(), [](console::Console& console) { shell::RunMainMenu(console); },
      {.textFont = host::BuiltInTextFont(),
       .dos = [](host::PageDosContext context) -> std::unique_ptr<pc::DosServices> {
         return std::make_unique<host::BuiltInDos>(
             context.console,
             host::BuiltInDosOptions{
                 .programs = {{.name = "browse",
                               .run =
                                   [](console::Console& console, std::string_view args) {
                                     reader::RunReader(console, args);
                                   }}},
                 .rename = host::LookThenRename,
                 .saveWorkingCopy = std::move(context.saveWorkingCopy),
                 .version = "qpl1 " QPL1_VERSION});
       }});
  return 0;
}
