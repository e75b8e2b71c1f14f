#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// Debian's sshd is missing or would not start here: the caller skips what needs it, saying why.
struct SshServerUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Debian's own sshd (/usr/sbin/sshd -D -f CONFIG) on 127.0.0.1 and a free port, for as long as
// the object lives: the project's drop-in included at the top of a main configuration as Debian's
// sshd_config includes sshd_config.d/, its Match made for the user running this (as non-root sshd
// can only log its own user in) and its ForceCommand the given one. Host key, client key and
// known_hosts are made for it in a folder of its own, removed at the end.
class SshServer {
 public:
  // `forcedCommand`: the shell command line the drop-in's ForceCommand becomes (run by the
  // account's shell).
  explicit SshServer(std::string forcedCommand);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // The ssh command that logs in to it, with Debian's ssh and no configuration but this (the
  // client sends LANG, as Debian's ssh_config has it): options go between it and the address.
  std::vector<std::string> Client(const std::vector<std::string>& options = {}) const;
  // The same as one shell command line.
  std::string ClientCommandLine(const std::vector<std::string>& options = {}) const;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& user() const { return user_; }
  // What sshd logged (LogLevel VERBOSE).
  std::string Log() const;
  // The processes sshd runs for connections now (each session's own sshd).
  std::vector<pid_t> Sessions() const;

 private:
  void Write();
  bool StartOnFreePort();

  std::string forcedCommand_;
  std::filesystem::path folder_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Why no sshd can be started here ("" when one can).
std::string SshUnavailableReason();

// Every process whose command line holds `text` (such as a test's own folder), but this one.
std::vector<pid_t> ProcessesMentioning(const std::string& text);

// The descendants of `pid`, by /proc's children lists.
std::vector<pid_t> Descendants(pid_t pid);

std::string ShellQuoted(const std::string& text);

}  // namespace testing_support
