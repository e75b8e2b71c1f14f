#include "companions/reader/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace reader {

namespace {

// Closes the descriptor whichever way the read ends.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      // Non-blocking, so a named pipe in the article's place cannot hang the reader before it
      // is found not to be a file.
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

FileContents Failed(FileContents::Problem problem, int error = 0) {
  return {.bytes = {}, .problem = problem, .error = error};
}

}  // namespace

FileContents ReadFileContents(const std::string& path, size_t largest) {
  ReadOnlyFile file(path);
  if (file.fd() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Failed(FileContents::Problem::kMissing);
    return Failed(FileContents::Problem::kUnreadable, error);
  }
  struct stat info {};
  if (fstat(file.fd(), &info) != 0) return Failed(FileContents::Problem::kUnreadable, errno);
  if (!S_ISREG(info.st_mode)) return Failed(FileContents::Problem::kNotAFile);
  if (static_cast<size_t>(info.st_size) > largest) return Failed(FileContents::Problem::kTooLarge);

  FileContents contents;
  contents.bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[64 * 1024];
  while (true) {
    const ssize_t got = read(file.fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(FileContents::Problem::kUnreadable, errno);
    if (got == 0) break;
    contents.bytes.append(buffer, static_cast<size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (contents.bytes.size() > largest) return Failed(FileContents::Problem::kTooLarge);
  }
  return contents;
}

}  // namespace reader
