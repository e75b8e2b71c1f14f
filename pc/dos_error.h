#pragma once

#include <string_view>

namespace pc {

// The outcomes of the DOS services, each with the message the error report gives.
enum class DosError {
  kNone,
  kFileNotFound,
  kPathNotFound,
  kFileAlreadyExists,
  kRenameAcrossDisks,
  kOutOfMemory,
  kIllegalFunctionCall,
};

constexpr std::string_view DosErrorMessage(DosError error) {
  switch (error) {
    case DosError::kNone:
      return "";
    case DosError::kFileNotFound:
      return "File not found";
    case DosError::kPathNotFound:
      return "Path not found";
    case DosError::kFileAlreadyExists:
      return "File already exists";
    case DosError::kRenameAcrossDisks:
      return "Rename across disks";
    case DosError::kOutOfMemory:
      return "Out of memory";
    case DosError::kIllegalFunctionCall:
      return "Illegal function call";
  }
  return "Illegal function call";
}

}  // namespace pc
