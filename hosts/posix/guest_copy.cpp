#include "hosts/posix/guest_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

// A directory only this user can reach, as a login's runtime directory is.
bool IsPrivateDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && path.front() == '/' && stat(path.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// Closes a descriptor whichever way the copy ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies the issue's file `name` into the copy; false (errno set) when it could not be written.
// What is no regular file of the issue's own (a link, a directory, a device) is passed over.
bool CopyFile(int issue, int copy, const char* name) {
  const Descriptor in(
      openat(issue, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (in.get() < 0 || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const Descriptor out(
      openat(copy, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAll(out.get(), buffer, static_cast<size_t>(got))) return false;
  }
  // The listing shows the issue's own times.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  futimens(out.get(), times);
  return true;
}

std::string Failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

GuestCopy MakeGuestCopy(const std::string& issue, const std::string& runtimeDirectory) {
  const Descriptor from(open(issue.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (from.get() < 0) return {.directory = "", .error = Failure("cannot read " + issue, errno)};
  const std::string base = IsPrivateDirectory(runtimeDirectory) ? runtimeDirectory : "/tmp";
  std::string directory = base + "/qpl1-guest-XXXXXX";
  // mkdtemp makes it 0700, under a name nobody else can have taken.
  if (mkdtemp(directory.data()) == nullptr) {
    return {.directory = "", .error = Failure("cannot make a working copy in " + base, errno)};
  }
  const Descriptor to(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* listing = fdopendir(dup(from.get()));
  int error = to.get() < 0 ? errno : 0;
  std::string failedName;
  if (listing == nullptr && error == 0) error = errno;
  while (error == 0 && listing != nullptr) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (entry->d_name[0] == '.') continue;
    if (!CopyFile(from.get(), to.get(), entry->d_name)) {
      error = errno;
      failedName = entry->d_name;
    }
  }
  if (listing != nullptr) closedir(listing);
  if (error != 0) {
    RemoveGuestCopy(directory);
    return {.directory = "",
            .error = Failure("cannot copy " + issue + (failedName.empty() ? "" : "/" + failedName) +
                                 " to a working copy",
                             error)};
  }
  return {.directory = directory, .error = ""};
}

void RemoveGuestCopy(const std::string& directory) {
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

int ServeKeepingCopy(const std::string& copy, int longestSeconds,
                     const std::function<int()>& serve) {
  sigset_t waited;
  sigemptyset(&waited);
  for (int waitedFor : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM}) {
    sigaddset(&waited, waitedFor);
  }
  sigset_t before;
  sigprocmask(SIG_BLOCK, &waited, &before);
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    RemoveGuestCopy(copy);
    std::fprintf(stderr, "%s: cannot start the session: %s\n", program_invocation_short_name,
                 std::strerror(error));
    return 1;
  }
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    const int status = serve();
    std::fflush(nullptr);
    _exit(status);
  }
  alarm(static_cast<unsigned>(longestSeconds));
  int status = 0;
  for (;;) {
    const int arrived = sigwaitinfo(&waited, nullptr);
    if (arrived == SIGCHLD) {
      if (waitpid(child, &status, WNOHANG) == child) break;
    } else if (arrived == SIGTERM || arrived == SIGHUP) {
      kill(child, arrived);
    } else if (arrived == SIGALRM) {
      kill(child, SIGKILL);
    }
    // SIGINT and SIGQUIT come from the keyboard to the child as well, which decides.
  }
  RemoveGuestCopy(copy);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  const int ended = WTERMSIG(status);
  if (ended == SIGTERM || ended == SIGHUP || ended == SIGINT) {
    // Ended as the child was, so whoever started it sees the usual status.
    signal(ended, SIG_DFL);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    raise(ended);
  }
  return 128 + ended;
}

}  // namespace host
