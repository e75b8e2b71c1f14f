#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pc/dos_services.h"

namespace host {

// The DOS services for tests: every command line and rename is recorded, and either answered
// with a chosen outcome or passed on to the real services (in a temporary directory).
class RecordingDos : public pc::DosServices {
 public:
  struct Rename {
    std::string oldName, newName;
    friend bool operator==(const Rename&, const Rename&) = default;
  };

  explicit RecordingDos(pc::DosServices* real = nullptr) : real_(real) {}

  pc::DosError RunCommandLine(std::string_view line) override;
  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override;

  // Called with each command line as it starts, before it runs.
  std::function<void(std::string_view line)> onCommand;
  // The outcome of every recorded command or rename that is not passed on.
  pc::DosError commandOutcome = pc::DosError::kNone;
  pc::DosError renameOutcome = pc::DosError::kNone;

  const std::vector<std::string>& commands() const { return commands_; }
  const std::vector<Rename>& renames() const { return renames_; }

 private:
  pc::DosServices* real_;
  std::vector<std::string> commands_;
  std::vector<Rename> renames_;
};

}  // namespace host
