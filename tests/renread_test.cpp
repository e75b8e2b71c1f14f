/*
 * Starts the built renread program in a scratch directory and compares the files there before and
 * after. Write fills the fixture's fresh directory from a map of names to contents, RunRenread
 * runs the program with that directory as its working directory, and Read turns what is left into
 * the same kind of map. A case passes when the program exits with 0, prints nothing on standard
 * error and leaves exactly the expected files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "hosts/common/companion_directory.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

struct Outcome {
  int status = -1;
  std::string errors;
};

// Runs the built renread in `directory`, as the shell finds it: in libexec/qpl1 beside bin/.
Outcome RunRenread(const fs::path& directory) {
  const std::string companions = host::CompanionDirectory();
  if (companions.empty()) {
    ADD_FAILURE() << "libexec/qpl1 is not beside the test's bin/: build the renread target";
    return {};
  }
  const std::string program = companions + "/renread";
  int errors[2];
  if (pipe(errors) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // The pipe becomes the child's standard error; both original descriptors are closed, so the
    // write end goes away when the program exits.
    dup2(errors[1], STDERR_FILENO);
    close(errors[0]);
    close(errors[1]);
    // 126 and 127 tell a failed chdir from a failed exec. _exit skips the exit handlers and
    // buffered output copied from the test process.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(program.c_str(), "renread", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must give up its own write end, or the loop below would never see the end of the
  // pipe. Reading to that end before waitpid keeps a talkative child from blocking on a full pipe.
  close(errors[1]);
  Outcome outcome;
  char buffer[512];
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) {
    outcome.errors.append(buffer, static_cast<size_t>(got));
  }
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal counts as -1, which no exit code can equal.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class RenreadDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("QPL1_TEST_TMP");
    fs::path root = base ? base : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "renread-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  void Write(const Files& files) const {
    for (const auto& [name, bytes] : files) std::ofstream(directory_ / name) << bytes;
  }

  Files Read() const {
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return files;
  }

  fs::path directory_;
};

TEST_F(RenreadDirectory, BringsTheReaderBackFromRestAndNeverReplacesAFile) {
  struct Case {
    const char* what;
    Files before;
    Files after;
  };
  const Case cases[] = {
      {"the reader at rest is made ready",
       {{"reader.vol", "settings"}},
       {{"browse.com", "settings"}}},
      {"a directory without the reader is left alone",
       {{"art1.dat", "text"}},
       {{"art1.dat", "text"}}},
      {"the reader already at work is left alone",
       {{"browse.com", "settings"}},
       {{"browse.com", "settings"}}},
      {"with both there, neither is replaced",
       {{"browse.com", "at work"}, {"reader.vol", "at rest"}},
       {{"browse.com", "at work"}, {"reader.vol", "at rest"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the fixture's one directory, so each must start without the files of the one
    // before.
    for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    Write(c.before);
    const Outcome outcome = RunRenread(directory_);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Read(), c.after);
  }
}

}  // namespace
