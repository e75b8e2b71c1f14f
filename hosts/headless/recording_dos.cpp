/*
 * Notes each command and rename before it is answered, so failed ones are recorded too.
 */
#include "hosts/headless/recording_dos.h"

namespace host {

pc::DosError RecordingDos::RunCommandLine(std::string_view line) {
  commands_.emplace_back(line);
  // The callback already finds this line in commands().
  if (onCommand) onCommand(line);
  return real_ ? real_->RunCommandLine(line) : commandOutcome;
}

pc::DosError RecordingDos::RenameFile(std::string_view oldName, std::string_view newName) {
  renames_.push_back({std::string(oldName), std::string(newName)});
  return real_ ? real_->RenameFile(oldName, newName) : renameOutcome;
}

}  // namespace host
