/*
 * Reads and creates whole files through raw descriptors, looping because one read or write may
 * move fewer bytes than asked, and retrying when a signal interrupts.
 */
#include "hosts/common/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string content;
  char buffer[16384];
  bool complete = false;
  for (;;) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    if (count == 0) {
      // Only a zero count, the end of the file, marks the content whole; an error leaves this
      // false and drops what was read.
      complete = true;
      break;
    }
    content.append(buffer, static_cast<size_t>(count));
  }
  close(descriptor);
  if (!complete) return std::nullopt;
  return content;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view content) {
  // O_EXCL refuses an existing name, so the unlink below only follows a file created here.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  bool written = true;
  for (size_t done = 0; written && done < content.size();) {
    const ssize_t count = write(descriptor, content.data() + done, content.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0)
      written = false;
    else
      done += static_cast<size_t>(count);
  }
  // close can report a write error that was delayed.
  if (close(descriptor) != 0) written = false;
  if (!written) unlink(path.c_str());
  return written;
}

}  // namespace host
