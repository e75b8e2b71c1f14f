#pragma once

#include <cstddef>
#include <string>

namespace reader {

// What reading a whole file gave: its bytes, or why there are none.
struct FileContents {
  enum class Problem { kNone, kMissing, kNotAFile, kTooLarge, kUnreadable };
  std::string bytes;
  Problem problem = Problem::kNone;
  int error = 0;  // errno, for kUnreadable
};

// The reader takes articles whole; a file larger than this is surely not one.
inline constexpr size_t kLargestFile = 16 * 1024 * 1024;

// Reads a regular file whole, opened for reading only: the reader never changes a file.
FileContents ReadFileContents(const std::string& path, size_t largest = kLargestFile);

}  // namespace reader
