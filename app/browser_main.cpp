// The web page's program: the menu shell in the browser host, with the commands the page plays
// itself (it has no processes) and the VGA font built in.
#include <filesystem>
#include <memory>
#include <system_error>

#include "companions/reader/reader.h"
#include "hosts/browser/browser_host.h"
#include "hosts/browser/page_bridge.h"
#include "hosts/browser/vga_font.h"
#include "pc/issue_files.h"
#include "shell/main_menu.h"

namespace {

// Stands in for the page's command interpreter until it comes: renread, and browse FILE through
// the reader on the same console.
class PageCommands : public pc::DosServices {
 public:
  explicit PageCommands(host::PageDosContext context) : context_(std::move(context)) {}

  pc::DosError RunCommandLine(std::string_view line) override {
    if (line == "renread") {
      RenameFile(pc::kReaderAtRest, pc::kReaderAtWork);
      return pc::DosError::kNone;
    }
    if (line.starts_with("browse ")) {
      reader::RunReader(context_.console, line.substr(7));
      return pc::DosError::kNone;
    }
    return pc::DosError::kNone;
  }

  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(fs::path(oldName), error)) return pc::DosError::kFileNotFound;
    // The page has one thread: nothing comes between the look and the rename.
    if (fs::exists(fs::path(newName), error)) return pc::DosError::kFileAlreadyExists;
    fs::rename(fs::path(oldName), fs::path(newName), error);
    if (error) return pc::DosError::kPathNotFound;
    context_.saveWorkingCopy();
    return pc::DosError::kNone;
  }

 private:
  host::PageDosContext context_;
};

}  // namespace

int main() {
  host::RunInPage(host::BrowserPage(),
                  [](console::Console& console) { shell::RunMainMenu(console); },
                  {.textFont = host::BuiltInTextFont(),
                   .dos = [](host::PageDosContext context) -> std::unique_ptr<pc::DosServices> {
                     return std::make_unique<PageCommands>(std::move(context));
                   }});
  return 0;
}
