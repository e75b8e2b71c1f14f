#include "tests/support/ssh_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace testing_support {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";  // sshd re-executes itself: an absolute path
constexpr const char* kSsh = "/usr/bin/ssh";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
// Counts for one attempt; the constructor makes up to five, so a hopeless start can take about 50
// seconds.
constexpr auto kStartTimeout = std::chrono::seconds(10);

// A file that cannot be opened reads as empty, so asking for the log before sshd has made it is no
// error.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Gives the command's exit code, or -1 when a signal ended it or it could not be started; callers
// need only compare with 0.
int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path MakeFolder() {
  const char* base = std::getenv("QPL1_TEST_TMP");
  std::filesystem::path root = base ? base : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(root);
  // mkdtemp writes the name it chose over the X's in place, so the same string is then the
  // folder's path.
  std::string pattern = (root / "sshd-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Binding with port 0 lets the kernel choose, and getsockname tells what it chose. The socket is
// closed again before sshd binds, so another process can take the port in between; the
// constructor's retries cover that.
int FreePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket >= 0) close(socket);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  close(socket);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected =
      connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(socket);
  return connected;
}

// The drop-in as the package ships it, its Match and ForceCommand made for this server.
std::string DropIn(const std::string& user, const std::string& forcedCommand) {
  std::istringstream shipped(ReadWhole(QPL1_SSHD_DROP_IN));
  std::string text, line;
  bool matched = false, forced = false;
  while (std::getline(shipped, line)) {
    // A blank line has no first non-blank character: the min turns npos into the line's length, so
    // substr gives an empty string instead of throwing.
    const std::string setting = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
    if (setting.starts_with("Match User ")) {
      line = "Match User " + user;
      matched = true;
    } else if (setting.starts_with("ForceCommand ")) {
      line = "\tForceCommand " + forcedCommand;
      forced = true;
    }
    text += line + "\n";
  }
  // Not an SshServerUnavailable, on which the tests skip: a drop-in that lost either line must
  // fail them.
  if (!matched || !forced) {
    throw std::runtime_error(std::string("no Match User or ForceCommand in ") + QPL1_SSHD_DROP_IN);
  }
  return text;
}

}  // namespace

// Inside single quotes only the quote itself is special, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'. Empty text becomes '', still one argument.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string SshUnavailableReason() {
  for (const char* program : {kSshd, kSsh, kKeygen}) {
    if (access(program, X_OK) != 0) {
      return std::string(program) +
             " is missing: install openssh-server and openssh-client (scripts/setup --tests)";
    }
  }
  // Run by anyone else, sshd cannot hand a pseudo-terminal over (chown fails) unless the system
  // makes them in the tty group already, as Debian's devpts (gid=5) does; some containers do not.
  if (geteuid() != 0) {
    const group* tty = getgrnam("tty");
    // Tries a real pseudo-terminal and looks at the group its slave side got. The slave's group is
    // read only if every step before it worked.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    struct stat slave {};
    const bool made = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
                      stat(ptsname(master), &slave) == 0;
    if (master >= 0) close(master);
    if (!made || !tty || slave.st_gid != tty->gr_gid) {
      return "sshd not run by root cannot give a reader a terminal here: /dev/pts makes "
             "pseudo-terminals outside the tty group (devpts without gid=5)";
    }
  }
  // sshd run by root wants the folder it shuts its network process in, which Debian's ssh
  // service makes when it starts; a private sshd makes it as the service would.
  if (geteuid() == 0 && !std::filesystem::exists("/run/sshd")) {
    std::error_code error;
    std::filesystem::create_directories("/run/sshd", error);
    if (error) return "sshd run by root needs /run/sshd, which cannot be made: " + error.message();
  }
  return "";
}

SshServer::SshServer(std::string forcedCommand) : forcedCommand_(std::move(forcedCommand)) {
  if (const std::string reason = SshUnavailableReason(); !reason.empty()) {
    throw SshServerUnavailable(reason);
  }
  const passwd* account = getpwuid(geteuid());
  if (!account) throw SshServerUnavailable("the user running this has no account entry");
  user_ = account->pw_name;
  folder_ = MakeFolder();
  Write();
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (StartOnFreePort()) return;
  }
  // Read before the folder goes, since the log lies in it. A constructor that throws gets no
  // destructor call, so the folder is removed here.
  const std::string log = Log();
  std::filesystem::remove_all(folder_);
  throw SshServerUnavailable("sshd did not start on 127.0.0.1: " + log);
}

SshServer::~SshServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Done once, before the first attempt: the keys and the drop-in do not depend on the port, so
// every attempt reuses them.
void SshServer::Write() {
  const std::string folder = folder_.string();
  for (const char* key : {"host_key", "client_key"}) {
    if (Run(std::string(kKeygen) + " -q -t ed25519 -N '' -C qpl1-test -f " +
            ShellQuoted(folder + "/" + key)) != 0) {
      throw SshServerUnavailable("ssh-keygen could not make a key");
    }
  }
  std::filesystem::copy_file(folder_ / "client_key.pub", folder_ / "authorized_keys");
  std::ofstream(folder_ / "qpl1-guest.conf") << DropIn(user_, forcedCommand_);
}

bool SshServer::StartOnFreePort() {
  port_ = FreePort();
  const std::string folder = folder_.string();
  // Each stream is a temporary that closes at the end of its statement, so the file is complete
  // before sshd is started.
  std::ofstream(folder_ / "sshd_config")
      << "Include " << folder << "/qpl1-guest.conf\n"
      << "ListenAddress 127.0.0.1:" << port_ << "\n"
      << "HostKey " << folder << "/host_key\n"
      << "AuthorizedKeysFile " << folder << "/authorized_keys\n"
      << "PidFile none\n"
      // The keys lie in the test's folder, not a home directory.
      << "StrictModes no\n"
      << "UsePAM no\n"
      << "PasswordAuthentication no\n"
      << "KbdInteractiveAuthentication no\n"
      << "PermitRootLogin prohibit-password\n"
      << "PermitUserEnvironment no\n"
      << "PrintMotd no\n"
      << "PrintLastLog no\n"
      // sshd's default, as a reader's server has it unless raised.
      << "MaxStartups 10:30:100\n"
      // As Debian's sshd_config has it: the drop-in narrows it to LANG for the guest.
      << "AcceptEnv LANG LC_*\n"
      << "LogLevel VERBOSE\n";
  // The client checks host keys strictly, so the entry must carry this attempt's port, in the
  // bracketed form ssh uses for ports other than 22.
  std::ofstream(folder_ / "known_hosts")
      << "[127.0.0.1]:" << port_ << " " << ReadWhole(folder_ / "host_key.pub");
  // Leaves only the current attempt's lines in the log.
  std::filesystem::remove(folder_ / "sshd.log");
  const std::string config = folder + "/sshd_config", log = folder + "/sshd.log";
  pid_ = fork();
  if (pid_ == 0) {
    // With -D sshd stays in the foreground, so pid_ remains the listener that the destructor stops
    // and Sessions starts from.
    execl(kSshd, kSshd, "-D", "-f", config.c_str(), "-E", log.c_str(), nullptr);
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The pid is reaped and may be reused, so it must not be signalled or searched later.
      pid_ = -1;
      return false;  // most likely the port was taken meanwhile: another one is tried
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return false;
}

std::vector<std::string> SshServer::Client(const std::vector<std::string>& options) const {
  const std::string folder = folder_.string();
  std::vector<std::string> command = {
      kSsh, "-F", "/dev/null", "-p", std::to_string(port_), "-i", folder + "/client_key", "-o",
      "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes", "-o",
      "UserKnownHostsFile=" + folder + "/known_hosts", "-o", "SendEnv=LANG", "-o",
      // Every byte typed reaches the server, "~." too.
      "EscapeChar=none", "-o", "LogLevel=ERROR"};
  // Options go before the destination, because ssh takes what follows it as the remote command; a
  // caller can append one to the finished line.
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(user_ + "@127.0.0.1");
  return command;
}

// Each word is quoted on its own, so an option value with spaces, such as two SetEnv assignments,
// stays one argument.
std::string SshServer::ClientCommandLine(const std::vector<std::string>& options) const {
  std::string line;
  for (const std::string& word : Client(options))
    line += (line.empty() ? "" : " ") + ShellQuoted(word);
  return line;
}

std::string SshServer::Log() const {
  return ReadWhole(folder_ / "sshd.log");
}

std::vector<pid_t> SshServer::Sessions() const {
  return pid_ > 0 ? Descendants(pid_) : std::vector<pid_t>{};
}

// Walks the tree with a stack, leaving out pid itself. If 10 has children 11 and 12, and 12 has
// 13, the result is 11, 12, 13. The kernel lists children per thread, hence the loop over tasks.
std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<pid_t> found;
  std::vector<pid_t> pending = {pid};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
      std::istringstream children(ReadWhole(task.path() / "children"));
      for (pid_t child; children >> child;) {
        found.push_back(child);
        pending.push_back(child);
      }
    }
  }
  return found;
}

std::vector<pid_t> ProcessesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes; this also keeps stoi from throwing on names such as
    // "self".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (pid == getpid()) continue;
    std::string commandLine = ReadWhole(entry.path() / "cmdline");
    // The kernel separates arguments with null bytes; as spaces, they let the text match across
    // several arguments.
    for (char& c : commandLine) {
      if (c == '\0') c = ' ';
    }
    if (commandLine.find(text) != std::string::npos) found.push_back(pid);
  }
  return found;
}

}  // namespace testing_support
