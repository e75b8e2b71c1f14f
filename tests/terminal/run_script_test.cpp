// ./run as a newcomer meets it: what the build is doing, on one line that a terminal updates in
// place or on plain lines in a log, then the menu; a failed build's errors and the log's name. It
// runs on a small tree of its own (./run itself, a set-up with nothing to install and a project
// of a few slow steps), so the real build's time is not spent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 8;
// Wide enough that the scratch directory's paths are not wrapped.
constexpr int kWide = 250;
constexpr char kMenuMark[] = "stand-in menu (--demo)";
constexpr char kCompilerError[] = "broken.cpp:3:1: error: expected ';' before '}' token";

// A project whose build takes kSteps steps of a fifth of a second, one after the other, and leaves
// a stand-in bin/qpl1; with `fails`, its last step reports a compiler's error instead
// (compile-broken).
std::string Project(bool fails) {
  std::string text =
      "cmake_minimum_required(VERSION 3.25)\nproject(stand_in NONE)\nset(previous \"\")\n"
      "foreach(step RANGE 1 " +
      std::to_string(kSteps) +
      ")\n"
      "  add_custom_command(OUTPUT step${step} COMMAND sleep 0.2 COMMAND touch step${step}\n"
      "    DEPENDS ${previous} COMMENT \"Compiling part ${step}\")\n"
      "  set(previous step${step})\nendforeach()\n";
  if (fails) {
    text +=
        "add_custom_command(OUTPUT bin/qpl1 COMMAND sh ${CMAKE_SOURCE_DIR}/compile-broken "
        "DEPENDS ${previous})\n";
  } else {
    text +=
        "add_custom_command(OUTPUT bin/qpl1 COMMAND ${CMAKE_COMMAND} -E copy "
        "${CMAKE_SOURCE_DIR}/qpl1 bin/qpl1 DEPENDS ${previous})\n";
  }
  // What scripts/build-web asks for: the tools' targets and the icon tool it runs, and the page's
  // files in their folder.
  text +=
      "add_custom_target(qpl1_vga_font)\n"
      "add_custom_target(qpl1_icon)\n"
      "file(WRITE ${CMAKE_BINARY_DIR}/bin/qpl1_icon \"#!/bin/sh\\nexit 0\\n\")\n"
      "file(CHMOD ${CMAKE_BINARY_DIR}/bin/qpl1_icon PERMISSIONS OWNER_READ OWNER_WRITE "
      "OWNER_EXECUTE)\n"
      "if(QPL1_SITE_DIRECTORY)\n"
      "  foreach(name index.html page.js qpl1.js qpl1.wasm)\n"
      "    file(WRITE ${QPL1_SITE_DIRECTORY}/${name} \"stand-in ${name}\")\n"
      "  endforeach()\n"
      "endif()\n";
  return text + "add_custom_target(program ALL DEPENDS bin/qpl1)\n";
}

// Runs `command` by /bin/sh, both its outputs into `output`, without a terminal; its wait status.
int RunWithoutTerminal(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  return pclose(pipe);
}

// A socket listening on a free port of 127.0.0.1, held for as long as it lives.
class TakenPort {
 public:
  TakenPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(socket_, 1) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no port to take");
    }
    port_ = ntohs(address.sin_port);
  }
  ~TakenPort() { close(socket_); }
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

// A port that was free a moment ago.
int FreePort() {
  return TakenPort().port();
}

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = MakeScratchDirectory();
    tree = scratch / "tree";
    fs::create_directories(tree / "scripts");
    fs::copy_file(fs::path(QPL1_SOURCE_DIR) / "run", tree / "run");
    fs::copy_file(fs::path(QPL1_SOURCE_DIR) / "CMakePresets.json", tree / "CMakePresets.json");
    for (const char* script : {"assemble-site", "build-progress", "build-web", "emscripten-env",
                               "publish", "serve-web"}) {
      fs::copy_file(fs::path(QPL1_SOURCE_DIR) / "scripts" / script, tree / "scripts" / script);
    }
    WriteFile(tree / "scripts/setup", "#!/bin/sh\nexit 0\n", true);
    // The demo issue, which the web build publishes beside the page.
    fs::copy(fs::path(QPL1_SOURCE_DIR) / "issue1", tree / "issue1");
    WriteFile(tree / "compile-broken",
              std::string("echo \"") + kCompilerError + "\" >&2; exit 1\n");
    WriteFile(tree / "qpl1", std::string("#!/bin/sh\necho \"stand-in menu ($*)\"\n"), true);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(scratch);
  }

  // ./run's command line, with its working copy and data home in the scratch directory.
  std::string Command() const {
    return "HOME=" + ShellQuote(scratch.string()) +
           " QPL1_ISSUE_DIR=" + ShellQuote((scratch / "work").string()) + " " +
           ShellQuote((tree / "run").string());
  }

  fs::path Log() const { return tree / "build/run-build.log"; }

  // Stand-ins for emscripten's two commands, which run what the real ones would wrap, so the
  // stand-in project builds as the web page; the PATH that finds them first.
  std::string WithStandInEmscripten() const {
    const fs::path bin = scratch / "emscripten";
    fs::create_directories(bin);
    WriteFile(bin / "emcmake", "#!/bin/sh\nexec \"$@\"\n", true);
    WriteFile(bin / "em++", "#!/bin/sh\nexit 0\n", true);
    return "PATH=" + ShellQuote(bin.string()) + ":$PATH ";
  }

  fs::path scratch;
  fs::path tree;
};

std::vector<std::string> RowsMatching(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(start, end - start);
    if (std::regex_search(row, pattern)) rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

const std::regex kProgressRow{R"(^run: [0-9]+% )"};
const std::regex kBuildToolProgress{R"(\[ *[0-9]+%\])"};

TEST_F(RunScript, InATerminalTheProgressIsOneLineUpdatedInPlaceThenTheMenu) {
  WriteFile(tree / "CMakeLists.txt", Project(false));
  TmuxTerminal terminal{kWide, 25};
  terminal.Start("/bin/sh -c " + ShellQuote(Command() + "; sleep 60"), tree.string(),
                 {{"TERM", "tmux-256color"}});

  // Mid-build the screen holds one progress line, whichever step it has reached.
  std::vector<std::string> seen;
  ASSERT_TRUE(terminal.WaitFor([&] {
    const std::vector<std::string> rows = RowsMatching(terminal.CaptureText(), kProgressRow);
    if (rows.empty() || rows.front().find("Compiling part") == std::string::npos) return false;
    seen = rows;
    return true;
  })) << terminal.CaptureText();
  EXPECT_EQ(seen.size(), 1u) << terminal.CaptureText();

  ASSERT_TRUE(terminal.WaitForText(kMenuMark)) << terminal.CaptureText();
  const std::string screen = terminal.CaptureText();
  // Cleared once the build is done: no progress line is left above the menu.
  EXPECT_TRUE(RowsMatching(screen, kProgressRow).empty()) << screen;
  EXPECT_NE(screen.find("run: building in " + (tree / "build").string()), std::string::npos)
      << screen;
  // The build's time, on the line before the menu.
  const std::vector<std::string> built =
      RowsMatching(screen, std::regex{"^run: built in [0-9]+ s"});
  EXPECT_EQ(built.size(), 1u) << screen;
  EXPECT_NE(screen.find("s\n" + std::string(kMenuMark)), std::string::npos)
      << testing::PrintToString(screen);
  // The log keeps the build's own lines.
  EXPECT_TRUE(std::regex_search(ReadFile(Log()), kBuildToolProgress));
}

TEST_F(RunScript, WithoutATerminalTheProgressIsPlainLinesEachAStepFurther) {
  WriteFile(tree / "CMakeLists.txt", Project(false));
  std::string output;
  const int status = RunWithoutTerminal(Command(), output);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  EXPECT_EQ(output.find('\r'), std::string::npos) << output;
  const std::vector<std::string> rows = RowsMatching(output, kProgressRow);
  ASSERT_GE(rows.size(), static_cast<size_t>(kSteps)) << output;
  int last = -1;
  for (const std::string& row : rows) {
    const int percent = std::stoi(row.substr(5));
    EXPECT_GT(percent, last) << output;
    last = percent;
  }
  EXPECT_EQ(last, 100) << output;
  EXPECT_NE(output.find(kMenuMark), std::string::npos) << output;
}

TEST_F(RunScript, AFailedBuildShowsItsErrorsWithoutProgressAndNamesTheLog) {
  WriteFile(tree / "CMakeLists.txt", Project(true));
  TmuxTerminal terminal{kWide, 40};
  terminal.Start("/bin/sh -c " + ShellQuote(Command() + "; echo status=$?; sleep 60"),
                 tree.string(), {{"TERM", "tmux-256color"}});
  ASSERT_TRUE(terminal.WaitForText("status=")) << terminal.CaptureText();
  const std::string screen = terminal.CaptureText();

  EXPECT_NE(screen.find("status=1"), std::string::npos) << screen;
  EXPECT_NE(screen.find(kCompilerError), std::string::npos) << screen;
  EXPECT_NE(screen.find("run: the build failed (full log: " + Log().string() + ")"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find(kMenuMark), std::string::npos) << screen;
  EXPECT_TRUE(RowsMatching(screen, kProgressRow).empty()) << screen;
  EXPECT_FALSE(std::regex_search(screen, kBuildToolProgress)) << screen;
  EXPECT_TRUE(std::regex_search(ReadFile(Log()), kBuildToolProgress));
}

// What ./run is asked is checked before it sets up or builds anything: --window opens the window,
// --help says what it takes, and anything else is refused with the usage.
TEST_F(RunScript, ItsOptionsChooseTheHostAndAnyOtherIsRefusedWithTheUsage) {
  WriteFile(tree / "CMakeLists.txt", Project(false));
  struct Case {
    std::string arguments;
    int status;
    std::string said;
    bool builds;
  };
  const Case cases[] = {
      {"--window", 0, "stand-in menu (--demo --window)", true},
      {"", 0, "stand-in menu (--demo)\n", true},
      {"--help", 0, "Usage: ./run [--window | --web]", false},
      {"--windwo", 2, "run: unknown option --windwo\nUsage: ./run [--window | --web]", false},
      {"window", 2, "run: unknown option window\nUsage: ./run", false},
      {"--window --web", 2, "run: one option at most\nUsage: ./run", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("./run " + test.arguments);
    fs::remove_all(tree / "build");
    std::string output;
    const int status = RunWithoutTerminal(Command() + " " + test.arguments, output);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), test.status) << output;
    EXPECT_NE(output.find(test.said), std::string::npos) << output;
    EXPECT_EQ(fs::exists(tree / "build"), test.builds) << output;
  }
}

// A taken port is said before the build, with the way to choose another, and the same when it is
// taken between that check and the serving; never the address as if all were well, never a
// traceback.
TEST_F(RunScript, WebOnATakenPortSaysHowToChooseAnotherBeforeBuilding) {
  WriteFile(tree / "CMakeLists.txt", Project(false));
  TakenPort taken;
  const std::string port = std::to_string(taken.port());
  std::string output;
  const int status =
      RunWithoutTerminal("QPL1_WEB_PORT=" + port + " " + Command() + " --web", output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
  EXPECT_NE(output.find("port " + port + " on localhost is not free"), std::string::npos) << output;
  EXPECT_NE(output.find("QPL1_WEB_PORT="), std::string::npos) << output;
  EXPECT_EQ(output.find("served at"), std::string::npos) << output;
  EXPECT_EQ(output.find("Traceback"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(tree / "build-web")) << output;

  fs::create_directories(scratch / "site");
  WriteFile(scratch / "site/index.html", "page\n");
  std::string served;
  const int serving = RunWithoutTerminal("QPL1_WEB_PORT=" + port + " " +
                                             ShellQuote((tree / "scripts/serve-web").string()) +
                                             " " + ShellQuote((scratch / "site").string()),
                                         served);
  EXPECT_TRUE(WIFEXITED(serving) && WEXITSTATUS(serving) == 1) << served;
  EXPECT_NE(served.find("QPL1_WEB_PORT="), std::string::npos) << served;
  EXPECT_EQ(served.find("served at"), std::string::npos) << served;
  EXPECT_EQ(served.find("Traceback"), std::string::npos) << served;
}

// The web page's build shows how far it got as the native build does, on one line updated in
// place, then the address it is served at.
TEST_F(RunScript, WebShowsItsBuildsProgressThenWhereItIsServed) {
  WriteFile(tree / "CMakeLists.txt", Project(false));
  const std::string port = std::to_string(FreePort());
  TmuxTerminal terminal{kWide, 25};
  terminal.Start("/bin/sh -c " + ShellQuote(WithStandInEmscripten() + "QPL1_WEB_PORT=" + port +
                                            " " + Command() + " --web"),
                 tree.string(), {{"TERM", "tmux-256color"}});

  const std::regex webProgress{R"(^run \(the web page\): [0-9]+% )"};
  std::vector<std::string> seen;
  ASSERT_TRUE(terminal.WaitFor([&] {
    const std::vector<std::string> rows = RowsMatching(terminal.CaptureText(), webProgress);
    if (rows.empty() || rows.front().find("Compiling part") == std::string::npos) return false;
    seen = rows;
    return true;
  })) << terminal.CaptureText();
  EXPECT_EQ(seen.size(), 1u) << terminal.CaptureText();

  const std::string address = "The issue is served at http://localhost:" + port + "/";
  ASSERT_TRUE(terminal.WaitForText(address)) << terminal.CaptureText();
  const std::string screen = terminal.CaptureText();
  EXPECT_TRUE(RowsMatching(screen, webProgress).empty()) << screen;
  EXPECT_EQ(RowsMatching(screen, std::regex{"^run: built in [0-9]+ s"}).size(), 1u) << screen;
  EXPECT_TRUE(std::regex_search(ReadFile(tree / "build-web/build.log"), kBuildToolProgress));
}

// The set-up a first run starts with, on stand-ins for dpkg-query (which finds tmux missing) and
// apt-get (which answers as it does when it installs it and a library it pulls in): as root it
// names what it installs and each package as it is set up; otherwise it names what to install.
TEST_F(RunScript, SetUpNamesWhatItInstalls) {
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  WriteFile(bin / "dpkg-query",
            "#!/bin/sh\nfor last; do :; done\n"
            "[ \"$last\" = tmux ] || echo 'install ok installed'\n",
            true);
  WriteFile(bin / "apt-get",
            "#!/bin/sh\ncase \"$*\" in *install*)\n"
            "  echo 'Reading package lists...'\n"
            "  echo 'Setting up libutempter0:amd64 (1.2.1-3) ...'\n"
            "  echo 'Setting up tmux (3.3a-3) ...'\n"
            "  echo 'Processing triggers for man-db (2.11.2-2) ...' ;;\nesac\n",
            true);
  std::string output;
  const int status =
      RunWithoutTerminal("PATH=" + ShellQuote(bin.string()) + ":/usr/bin:/bin " +
                             ShellQuote((fs::path(QPL1_SOURCE_DIR) / "scripts/setup").string()),
                         output);
  if (geteuid() == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output,
              "setup: installing tmux\n"
              "setup: reading the package lists (apt-get update)\n"
              "setup: installed libutempter0:amd64 1.2.1-3\n"
              "setup: installed tmux 3.3a-3\n"
              "setup: done\n");
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("sudo apt-get install tmux\n"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace testing_terminal
