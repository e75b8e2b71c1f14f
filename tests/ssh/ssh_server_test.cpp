// The private sshd itself, with the drop-in as the package ships it, in front of the plain
// terminal host: what the guest tests stand on.
#include "tests/ssh/ssh_fixture.h"

namespace testing_ssh {
namespace {

TEST(PrivateSshd, ServesTheForcedCommandWhateverTheClientAsksAndLeavesNoSessionBehind) {
  const fs::path folder = testing_terminal::MakeScratchDirectory();
  fs::copy(QPL1_DEMO_ISSUE, folder / "issue");
  std::unique_ptr<SshServer> server;
  try {
    server = std::make_unique<SshServer>("cd " +
                                         testing_support::ShellQuoted((folder / "issue").string()) +
                                         " && exec " + testing_support::ShellQuoted(QPL1_BINARY));
  } catch (const SshServerUnavailable& unavailable) {
    GTEST_SKIP() << unavailable.what();
  }
  TmuxTerminal terminal{80, 25};
  // The client asks for a shell command of its own: the forced command runs instead.
  terminal.Start(server->ClientCommandLine({"-tt"}) + " echo client-command-ran", folder.string(),
                 {{"TERM", "tmux-256color"}, {"LANG", "C.UTF-8"}});
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText() << server->Log();
  EXPECT_EQ(MenuMismatches(terminal.Capture()), "") << terminal.CaptureText();
  EXPECT_EQ(terminal.CaptureText().find("client-command-ran"), std::string::npos);
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion)) << terminal.CaptureText();
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.PaneDead(); })) << terminal.CaptureText();
  EXPECT_EQ(terminal.ExitStatus(), 0) << server->Log();
  EXPECT_TRUE(Eventually([&] { return server->Sessions().empty(); })) << server->Log();
  fs::remove_all(folder);
}

// Over a real connection, the drop-in takes only LANG of what the client sends (Debian's global
// AcceptEnv takes LC_* too) and forwards nothing.
TEST(PrivateSshd, TheDropInTakesOnlyTheClientsLangAndForwardsNothing) {
  std::unique_ptr<SshServer> server;
  try {
    server = std::make_unique<SshServer>("env");
  } catch (const SshServerUnavailable& unavailable) {
    GTEST_SKIP() << unavailable.what();
  }
  const auto [environment, status] =
      RunShell("LANG=C.UTF-8 " + server->ClientCommandLine(
                                     {"-T", "-o", "SetEnv=LC_TERMINAL=iTerm2 QPL1_FROM_CLIENT=1"}));
  EXPECT_EQ(status, 0) << environment << server->Log();
  EXPECT_NE(environment.find("LANG=C.UTF-8\n"), std::string::npos) << environment;
  EXPECT_EQ(environment.find("LC_TERMINAL"), std::string::npos) << environment;
  EXPECT_EQ(environment.find("QPL1_FROM_CLIENT"), std::string::npos) << environment;

  // A tunnel through the server to its own port: refused.
  const auto [tunnel, tunnelStatus] =
      RunShell(server->ClientCommandLine({"-W", "127.0.0.1:" + std::to_string(server->port())}));
  EXPECT_NE(tunnelStatus, 0) << tunnel;
  EXPECT_NE(tunnel.find("stdio forwarding failed"), std::string::npos) << tunnel;
  EXPECT_NE(server->Log().find("refused local port forward"), std::string::npos) << server->Log();
}

}  // namespace
}  // namespace testing_ssh
