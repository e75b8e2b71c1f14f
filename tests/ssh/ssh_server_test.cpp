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

}  // namespace
}  // namespace testing_ssh
