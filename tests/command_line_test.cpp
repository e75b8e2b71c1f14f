/*
 * Checks how a list of arguments is parsed into a CommandLine and how a host is then picked from
 * it. Each parse is judged by its error text, which is empty for usable arguments and an exact
 * message otherwise, and by the fields it fills. ChooseHost is fed a CommandLine built by hand
 * together with two flags for terminal and display, so its table doesn't depend on the parser or
 * on where the test runs.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using app::Host;

TEST(CommandLine, OptionsChooseTheHostHelpOrVersion) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::optional<Host> host;
    bool help;
    bool version;
    // Defaults to false so that only the rows with --demo name it. The rows fill the fields by
    // position, so a new field belongs at the end.
    bool demo = false;
  };
  // Repeating --window is no error because both name the same host, and -h beside --window sets
  // help and host together.
  for (const Case& c :
       {Case{{}, std::nullopt, false, false}, Case{{"--terminal"}, Host::kTerminal, false, false},
        Case{{"--window"}, Host::kWindow, false, false},
        Case{{"--window", "--window"}, Host::kWindow, false, false},
        Case{{"--help"}, std::nullopt, true, false},
        Case{{"-h", "--window"}, Host::kWindow, true, false},
        Case{{"--version"}, std::nullopt, false, true},
        Case{{"--demo"}, std::nullopt, false, false, true},
        Case{{"--demo", "--window"}, Host::kWindow, false, false, true}}) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const app::CommandLine line = app::ParseCommandLine(c.arguments);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.host, c.host);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.demo, c.demo);
  }
}

TEST(CommandLine, WhatItCannotUseIsAnErrorThatSaysWhat) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  // The exclusions hold in either order of the options. An empty directory after --guest counts as
  // a missing one.
  for (const Case& c :
       {Case{{"--fullscreen"}, "unknown option --fullscreen"},
        Case{{"issue1"}, "unexpected argument issue1"},
        Case{{"--terminal", "--window"}, "--terminal and --window exclude each other"},
        Case{{"--window", "--terminal"}, "--terminal and --window exclude each other"},
        Case{{"--publish", "issue1"}, "--publish needs ISSUE_DIR and OUT_DIR"},

        Case{{"--guest"}, "--guest needs the issue's directory"},
        Case{{"--guest", ""}, "--guest needs the issue's directory"},
        Case{{"--guest", "issue1", "--demo"},
             "--guest takes no --demo, --terminal, --window or --publish"},
        Case{{"--window", "--guest", "issue1"},
             "--guest takes no --demo, --terminal, --window or --publish"},
        Case{{"--guest", "issue1", "--publish", "a", "b"},
             "--guest takes no --demo, --terminal, --window or --publish"},
        Case{{"--guest", "issue1", "more"}, "unexpected argument more"}}) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(app::ParseCommandLine(c.arguments).error, c.error);
  }
}

TEST(CommandLine, PublishTakesTheIssueAndTheSitesDirectories) {
  // The two arguments after --publish are taken as they stand, so a directory may begin with two
  // dashes.
  const app::CommandLine line = app::ParseCommandLine({"--publish", "--odd name", "site"});
  EXPECT_EQ(line.error, "");
  // The next lines dereference publish, so the test must stop here if it is unset.
  ASSERT_TRUE(line.publish);
  EXPECT_EQ(line.publish->first, "--odd name");
  EXPECT_EQ(line.publish->second, "site");
}

TEST(CommandLine, GuestTakesTheIssuesDirectory) {
  const app::CommandLine line = app::ParseCommandLine({"--guest", "/usr/share/qpl1/issue1"});
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.guestIssue, "/usr/share/qpl1/issue1");
  // A directory whose name looks like an option is still the directory.
  EXPECT_EQ(app::ParseCommandLine({"--guest", "--help"}).guestIssue, "--help");
}

TEST(CommandLine, TheTerminalWinsWhereTheProgramStartsUnlessAHostIsChosen) {
  struct Case {
    std::optional<Host> chosen;
    bool terminal;
    bool display;
    std::optional<Host> host;
  };
  // The display counts only when there is no terminal; with neither, no host is picked. A chosen
  // host stands even against the flags, as in the last row, where terminal is false.
  for (const Case& c : {Case{std::nullopt, true, true, Host::kTerminal},
                        Case{std::nullopt, true, false, Host::kTerminal},
                        Case{std::nullopt, false, true, Host::kWindow},
                        Case{std::nullopt, false, false, std::nullopt},
                        Case{Host::kWindow, true, true, Host::kWindow},
                        Case{Host::kTerminal, false, true, Host::kTerminal}}) {
    SCOPED_TRACE(testing::Message() << c.terminal << c.display);
    app::CommandLine line;
    line.host = c.chosen;
    EXPECT_EQ(app::ChooseHost(line, {.terminal = c.terminal, .display = c.display}), c.host);
  }
}

}  // namespace
