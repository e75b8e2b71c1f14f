/*
 * Builds the page's DOS services as one BuiltInDos on the context's console, with the reader
 * called directly as its browse program.
 */
#include "app/browser_dos.h"

#include <string_view>
#include <utility>

#include "companions/reader/reader.h"
#include "hosts/browser/look_then_rename.h"
#include "hosts/common/built_in_dos.h"

namespace app {

// The context is taken by value, so its saveWorkingCopy can be moved on instead of copied.
std::unique_ptr<pc::DosServices> MakeBrowserDos(host::BrowserDosContext context) {
  return std::make_unique<host::BuiltInDos>(
      context.console,
      host::BuiltInDosOptions{
          .programs = {{.name = "browse",
                        .run = [](console::Console& console,
                                  std::string_view args) { reader::RunReader(console, args); }}},
          .rename = host::LookThenRename,
          .saveWorkingCopy = std::move(context.saveWorkingCopy),
          .version = "qpl1 " QPL1_VERSION});
}

}  // namespace app
