#pragma once

#include "hosts/desktop/child_terminal.h"
#include "hosts/desktop/desktop_loop.h"
#include "hosts/posix/linux_dos_services.h"
#include "pc/dos_services.h"

namespace host {

// The DOS services of the window: each command runs on a terminal of its own drawn in the
// window, and renames are Linux's.
class DesktopDos : public pc::DosServices {
 public:
  DesktopDos(DesktopLoop& loop, ChildTerminalSettings settings)
      : loop_(loop), settings_(settings), renames_(RenameSettings(settings)) {}

  pc::DosError RunCommandLine(std::string_view line) override;
  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override {
    return renames_.RenameFile(oldName, newName);
  }

 private:
  // Only the renames are Linux's; the commands never reach it.
  static LinuxDosSettings RenameSettings(const ChildTerminalSettings& settings) {
    LinuxDosSettings renames;
    renames.workingDirectory = settings.workingDirectory;
    return renames;
  }

  DesktopLoop& loop_;
  ChildTerminalSettings settings_;
  LinuxDosServices renames_;
};

}  // namespace host
