/*
 * Turns the errno of a failed command start or rename into the DOS error a program sees, looking
 * at the disk only where errno leaves the cause open.
 */
#include "hosts/common/dos_outcomes.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace host {

using pc::DosError;

namespace {

bool DirectoryExists(const std::filesystem::path& path) {
  std::error_code ignored;
  // A bare name such as A.TXT has an empty parent path, which is_directory would call missing, so
  // it is looked up as the current directory.
  return std::filesystem::is_directory(path.empty() ? "." : path, ignored);
}

}  // namespace

DosError CommandStartError(int error) {
  return (error == ENOMEM || error == EAGAIN) ? DosError::kOutOfMemory
                                              : DosError::kIllegalFunctionCall;
}

DosError RenameError(const RenameOutcome& outcome, const std::string& oldPath,
                     const std::string& newPath) {
  if (outcome.error == 0) return DosError::kNone;
  // Both names hold the file: not the rename asked for, and not a missing or existing name either.
  if (outcome.bothNamesLeft) return DosError::kIllegalFunctionCall;
  switch (outcome.error) {
    case ENOENT:
    case ENOTDIR:
      // The errno does not tell which side was missing: renaming A to NODIR/B is a missing path
      // even though A exists.
      if (!DirectoryExists(std::filesystem::path(oldPath).parent_path()) ||
          !DirectoryExists(std::filesystem::path(newPath).parent_path())) {
        return DosError::kPathNotFound;
      }
      return DosError::kFileNotFound;
    case EEXIST:
    case ENOTEMPTY:
      return DosError::kFileAlreadyExists;
    case EXDEV:
      return DosError::kRenameAcrossDisks;
    default:
      return DosError::kIllegalFunctionCall;
  }
}

}  // namespace host
