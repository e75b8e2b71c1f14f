/*
 * Makes a BrowserDos on the page's console, with the reader as its browse program.
 */
#include "app/page_dos.h"

#include <string_view>
#include <utility>

#include "companions/reader/reader.h"
#include "hosts/browser/browser_dos.h"

namespace app {

std::unique_ptr<pc::DosServices> MakePageDos(host::PageDosContext context) {
  // The version is joined from adjacent literals, so QPL1_VERSION must be defined as a string
  // literal.
  return std::make_unique<host::BrowserDos>(
      context.console,
      host::BrowserDosOptions{
          .programs = {{.name = "browse",
                        .run = [](console::Console& console,
                                  std::string_view args) { reader::RunReader(console, args); }}},
          .saveWorkingCopy = std::move(context.saveWorkingCopy),
          .version = "qpl1 " QPL1_VERSION});
}

}  // namespace app
