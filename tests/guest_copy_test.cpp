/*
 * Checks that a guest gets a private copy of an issue directory, and that the copy disappears
 * however the guest's session ends. The fixture builds an issue holding two files the copy should
 * have and three entries it should not, one a link into a second directory. The simpler tests make
 * and remove copies directly. The parameterised one forks a keeper, learns the session's process
 * id through a pipe, and then looks at the exit status, the directory and the process.
 */
#include "hosts/posix/guest_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "tests/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using screen_fixture::TempDirectory;

// Every file under `directory` and its bytes (a link as "-> target"), to see nothing changed.
std::map<std::string, std::string> Tree(const fs::path& directory) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = fs::relative(entry.path(), directory).string();
    // Links are tested first because is_regular_file() follows them: link.txt would otherwise be
    // recorded with its target's bytes.
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      tree[name] = "<directory>";
    }
  }
  return tree;
}

class GuestCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    issue_.Write("art1.dat", "article");
    issue_.Write("browse.com", "settings");
    issue_.Write(".hidden", "hidden");
    issue_.Write("extras/inner.txt", "inner");
    outside_.Write("kept.txt", "SECRET");
    // A copy that followed this link would bring "SECRET" in from outside the issue.
    fs::create_symlink(outside_ / "kept.txt", issue_.path() / "link.txt");
    ASSERT_EQ(chmod(runtime_.path().c_str(), 0700), 0);
  }

  TempDirectory issue_;
  TempDirectory outside_;
  TempDirectory runtime_;
};

TEST_F(GuestCopyTest, TheCopyIsPrivateAndHoldsOnlyTheIssuesOwnFiles) {
  const auto before = Tree(issue_.path());
  const host::GuestCopy copy = host::MakeGuestCopy(issue_.path().string(), runtime_.path());
  ASSERT_EQ(copy.error, "");
  EXPECT_EQ(fs::path(copy.directory).parent_path(), runtime_.path());
  struct stat info {};
  ASSERT_EQ(stat(copy.directory.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(Tree(copy.directory), (std::map<std::string, std::string>{{"art1.dat", "article"},
                                                                      {"browse.com", "settings"}}));
  EXPECT_EQ(Tree(issue_.path()), before);
  host::RemoveGuestCopy(copy.directory);
  EXPECT_FALSE(fs::exists(copy.directory));
  EXPECT_EQ(Tree(outside_.path()), (std::map<std::string, std::string>{{"kept.txt", "SECRET"}}));
}

TEST_F(GuestCopyTest, ARuntimeDirectoryOthersCanReachOrAMissingIssueIsNotUsed) {
  // With 0755 others can list and enter the directory, so the copy is expected under /tmp instead,
  // without an error.
  ASSERT_EQ(chmod(runtime_.path().c_str(), 0755), 0);
  const host::GuestCopy inTmp = host::MakeGuestCopy(issue_.path().string(), runtime_.path());
  ASSERT_EQ(inTmp.error, "");
  EXPECT_EQ(fs::path(inTmp.directory).parent_path(), "/tmp");
  host::RemoveGuestCopy(inTmp.directory);

  const host::GuestCopy none = host::MakeGuestCopy(issue_ / "missing", "");
  EXPECT_EQ(none.directory, "");
  EXPECT_NE(none.error.find("missing: No such file or directory"), std::string::npos) << none.error;
}

// How the session ends, and what the keeper must end with.
struct End {
  const char* name;
  int (*serve)();
  int signalToKeeper;  // sent to the keeper once the session runs; 0 for none
  int status;          // the keeper's exit status, or 128 + the signal that ended it
};

int Returns3() {
  return 3;
}
int Crashes() {
  std::abort();
}
int Waits() {
  for (;;) pause();
}
int KilledOutright() {
  // SIGKILL cannot be caught, so the session has no chance to clean up and the copy must be
  // removed by another process.
  raise(SIGKILL);
  return 0;
}

class GuestCopyRemoved : public GuestCopyTest, public ::testing::WithParamInterface<End> {};

// The keeper runs in a process of its own, as `qpl1 --guest` does, and is sent real signals.
TEST_P(GuestCopyRemoved, AtEveryEnd) {
  const End& end = GetParam();
  const host::GuestCopy copy = host::MakeGuestCopy(issue_.path().string(), runtime_.path());
  ASSERT_EQ(copy.error, "");
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  const pid_t keeper = fork();
  ASSERT_GE(keeper, 0);
  if (keeper == 0) {
    close(started[0]);
    // _exit() keeps the forked child from running the test program's exit handlers or flushing
    // output buffers it inherited.
    _exit(host::ServeKeepingCopy(copy.directory, 60, [&] {
      const pid_t session = getpid();
      // 99 is no case's expected status, so a failed write shows up as a mismatch.
      if (write(started[1], &session, sizeof session) != sizeof session) return 99;
      return end.serve();
    }));
  }
  // Without this the read below could block for good if the child died before writing, since the
  // pipe would still have an open writer.
  close(started[1]);
  pid_t session = 0;
  ASSERT_EQ(read(started[0], &session, sizeof session), static_cast<ssize_t>(sizeof session));
  close(started[0]);
  EXPECT_TRUE(fs::exists(copy.directory));
  if (end.signalToKeeper != 0) {
    // The id is written before end.serve() is called; the short sleep lets the session reach its
    // wait before the signal goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(keeper, end.signalToKeeper);
  }
  int status = 0;
  ASSERT_EQ(waitpid(keeper, &status, 0), keeper);
  // Exiting with 143 and dying of SIGTERM (15) both come out as 143, so either way of reporting
  // the signal passes.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), end.status);
  EXPECT_FALSE(fs::exists(copy.directory));
  // Nothing of the session is left.
  EXPECT_EQ(kill(session, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Ends, GuestCopyRemoved,
                         ::testing::Values(End{"Quit", Returns3, 0, 3},
                                           End{"Crash", Crashes, 0, 128 + SIGABRT},
                                           End{"Killed", KilledOutright, 0, 128 + SIGKILL},
                                           End{"Sigterm", Waits, SIGTERM, 128 + SIGTERM},
                                           End{"HangUp", Waits, SIGHUP, 128 + SIGHUP}),
                         [](const ::testing::TestParamInfo<End>& info) {
                           // The name becomes the end of the test's own, as in
                           // Ends/GuestCopyRemoved.AtEveryEnd/HangUp.
                           return std::string(info.param.name);
                         });

}  // namespace
