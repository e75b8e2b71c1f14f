/*
 * Checks on real files how a working copy of the demo issue is made, brought up to date or
 * refused. The fixture lays out a small read-only demo in a scratch directory; tests pass it to
 * KeepWorkingCopy with a target, or to PrepareDemoIssue, which works out the target from the
 * environment first. They then compare directories as maps from file name to bytes. An empty error
 * means success, while a refusal gives a reason and no directory. The copy also holds a note of
 * the demo's own, so what a call does can depend on an earlier call for the same directory.
 */
#include "hosts/common/demo_issue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Replaces files of the same name and leaves others alone, so tests can lay a person's files over
// an existing working copy. That needs the copied files to be writable by their owner.
void Write(const fs::path& directory, const Files& files) {
  fs::create_directories(directory);
  for (const auto& [name, bytes] : files)
    std::ofstream(directory / name, std::ios::binary) << bytes;
}

// Every file of the directory but the demo's note of its own.
Files Read(const fs::path& directory) {
  Files files;
  // Folders are not filtered out, so a demo folder that was copied by mistake would appear as one
  // more key and break the comparison with kDemo.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename() == host::kDemoManifestName) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

// A file that does not exist also gives an empty string, because the stream fails to open. This
// lets a missing note be compared before and after a call.
std::string ReadFileOrEmpty(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The three names are treated differently. The article and the help text follow the demo, while
// reader.vol is laid only where neither it nor browse.com, its name while the reader is at work,
// is present.
const Files kDemo = {{"art1.dat", "first article, new edition"},
                     {"manual.doc", "help text"},
                     {"reader.vol", "demo settings"}};

class DemoIssueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("QPL1_TEST_TMP");
    fs::path root = base ? base : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "demo-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so the string afterwards holds the path of a new
    // directory that no other test shares.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    demo_ = scratch_ / "share/qpl1/issue1";
    Write(demo_, kDemo);
    // An installed demo may be read-only; its copies are the person's to change.
    for (const auto& [name, bytes] : kDemo) {
      fs::permissions(demo_ / name,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // A folder in the demo is not part of what is copied.
    fs::create_directories(demo_ / "extras");
  }
  void TearDown() override {
    // After a failure the files are kept so that they can be looked at.
    if (!HasFailure()) fs::remove_all(scratch_);
  }

  fs::path scratch_;
  fs::path demo_;
};

TEST_F(DemoIssueTest, AMissingWorkingCopyIsMadeWithEveryFileOfTheDemo) {
  const fs::path work = scratch_ / "data/qpl1/issue1";
  const host::DemoIssue issue = host::KeepWorkingCopy(demo_, work);
  ASSERT_EQ(issue.error, "");
  EXPECT_EQ(issue.directory, work);
  EXPECT_EQ(Read(work), kDemo);
  // The demo's file can only be read, 0444; the copy has the same permissions with writing added
  // for the owner, 0644.
  EXPECT_EQ(fs::status(work / "art1.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(DemoIssueTest, ArticlesFollowTheDemoAndTheReaderSettingsStayWhereTheyAre) {
  struct Case {
    const char* what;
    Files earlierDemo;  // the edition that made the working copy, if any
    Files person;       // what the person put there since
    Files after;
  };
  // In the first case the earlier edition lays two files and the note. Both are unchanged since,
  // so the new edition replaces them, and reader.vol is not added because browse.com is there. In
  // the last case there is no note, but the bytes equal the demo's, so the files are accepted and
  // only reader.vol is missing.
  const Case cases[] = {
      {"a changed article and help text are brought up to date; the reader at work stays",
       {{"art1.dat", "first article, old"}, {"manual.doc", "old help"}},
       {{"browse.com", "mine"}},
       {{"art1.dat", "first article, new edition"},
        {"manual.doc", "help text"},
        {"browse.com", "mine"}}},
      {"the reader at rest keeps the person's settings",
       {},
       {{"reader.vol", "mine"}},
       {{"art1.dat", "first article, new edition"},
        {"manual.doc", "help text"},
        {"reader.vol", "mine"}}},
      {"with neither name the demo's settings are laid",
       {},
       {{"notes.txt", "the person's own file"}},
       {{"art1.dat", "first article, new edition"},
        {"manual.doc", "help text"},
        {"reader.vol", "demo settings"},
        {"notes.txt", "the person's own file"}}},
      {"a copy made before the demo kept its note is taken as the demo's where it is the same",
       {},
       {{"art1.dat", "first article, new edition"}, {"manual.doc", "help text"}},
       kDemo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path work = scratch_ / "work";
    // The cases share these paths, so files or a note left from the previous case would change the
    // result.
    fs::remove_all(work);
    if (!c.earlierDemo.empty()) {
      const fs::path earlier = scratch_ / "earlier";
      fs::remove_all(earlier);
      Write(earlier, c.earlierDemo);
      ASSERT_EQ(host::KeepWorkingCopy(earlier, work).error, "");
    }
    // The person's files must be written after the earlier copy is made, since they stand for
    // changes made to it.
    Write(work, c.person);
    EXPECT_EQ(host::KeepWorkingCopy(demo_, work).error, "");
    EXPECT_EQ(Read(work), c.after);
  }
}

// A file the demo would replace that is not the one it put there is the person's: the directory
// is refused with a reason, and nothing in it is written.
TEST_F(DemoIssueTest, AFileTheDemoDidNotPutThereIsNeverReplaced) {
  struct Case {
    const char* what;
    bool madeByTheDemo;
    Files person;
  };
  // In the second case manual.doc matches neither the old edition nor the new one, so it counts as
  // the person's.
  const Case cases[] = {
      {"a directory of the person's own", false, {{"art1.dat", "MINE"}}},
      {"an article the person changed in the working copy", true, {{"manual.doc", "my notes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path work = scratch_ / "work";
    fs::remove_all(work);
    if (c.madeByTheDemo) {
      const fs::path earlier = scratch_ / "earlier";
      Write(earlier, {{"art1.dat", "first article, old"}, {"manual.doc", "old help"}});
      ASSERT_EQ(host::KeepWorkingCopy(earlier, work).error, "");
    }
    Write(work, c.person);
    // In the second case art1.dat is still the old edition and could have been updated. Equal
    // contents afterwards show that one refused file stops the whole update.
    const Files before = Read(work);
    const std::string note = ReadFileOrEmpty(work / host::kDemoManifestName);
    const host::DemoIssue issue = host::KeepWorkingCopy(demo_, work);
    EXPECT_NE(issue.error.find("is not the demo's own"), std::string::npos) << issue.error;
    // Each case has one file of the person's, so the first entry is the file the message must
    // name.
    EXPECT_NE(issue.error.find((work / c.person.begin()->first).string()), std::string::npos)
        << issue.error;
    EXPECT_TRUE(issue.directory.empty());
    EXPECT_EQ(Read(work), before);
    EXPECT_EQ(ReadFileOrEmpty(work / host::kDemoManifestName), note);
  }
  // Nor is a link, which a copy would replace by a file.
  const fs::path work = scratch_ / "linked";
  fs::create_directories(work);
  fs::create_symlink(scratch_ / "elsewhere", work / "art1.dat");
  EXPECT_NE(host::KeepWorkingCopy(demo_, work).error, "");
  // symlink_status looks at the link itself. Its target was never created, so a check that
  // followed the link would find nothing.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(work / "art1.dat")));
}

TEST_F(DemoIssueTest, AnUnchangedFileIsLeftAsItIs) {
  const fs::path work = scratch_ / "work";
  ASSERT_EQ(host::KeepWorkingCopy(demo_, work).error, "");
  // The word struct is required, because the function of the same name hides the type.
  struct stat before {};
  ASSERT_EQ(stat((work / "art1.dat").c_str(), &before), 0);
  ASSERT_EQ(host::KeepWorkingCopy(demo_, work).error, "");
  struct stat after {};
  ASSERT_EQ(stat((work / "art1.dat").c_str(), &after), 0);
  // Equal bytes would not reveal a file that was replaced by an identical copy; a changed inode
  // number normally does.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Nothing is left behind from a copy either.
  EXPECT_EQ(Read(work), kDemo);
}

TEST_F(DemoIssueTest, AWorkingCopyThatCannotBeMadeIsAClearError) {
  Write(scratch_, {{"taken", "a file, not a directory"}});
  const host::DemoIssue issue = host::KeepWorkingCopy(demo_, scratch_ / "taken");
  EXPECT_NE(issue.error.find("cannot make the working copy '" + (scratch_ / "taken").string()),
            std::string::npos)
      << issue.error;
  EXPECT_TRUE(issue.directory.empty());
}

TEST(DemoIssueWorkingCopy, FoundFromTheEnvironment) {
  struct Case {
    const char* what;
    host::DemoEnvironment environment;
    fs::path expected;
  };
  const fs::path here = fs::current_path();
  // The order of preference is issueDirectory, then an absolute dataHome, then home. Paths are
  // compared by their elements without looking at the disk, so "copies/.." must already be folded
  // away in the result.
  const Case cases[] = {
      {"QPL1_ISSUE_DIR names the working copy itself",
       {.issueDirectory = "/srv/issue", .dataHome = "/data", .home = "/home/ann"},
       "/srv/issue"},
      {"a relative QPL1_ISSUE_DIR is taken from the current directory",
       {.issueDirectory = "copies/../issue", .home = "/home/ann"},
       here / "issue"},
      {"XDG_DATA_HOME before the home directory",
       {.dataHome = "/data/", .home = "/home/ann"},
       "/data/qpl1/issue1"},
      {"no XDG_DATA_HOME: under the home directory",
       {.home = "/home/ann"},
       "/home/ann/.local/share/qpl1/issue1"},
      {"a relative XDG_DATA_HOME is not valid and is passed over",
       {.dataHome = "data", .home = "/home/ann"},
       "/home/ann/.local/share/qpl1/issue1"},
      {"no home at all: nowhere", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::WorkingCopyDirectory(c.environment), c.expected);
  }
}

TEST_F(DemoIssueTest, PreparedUnderTheDataHomeOrTheHomeDirectory) {
  host::DemoIssue issue = host::PrepareDemoIssue(demo_, {.home = (scratch_ / "ann").string()});
  ASSERT_EQ(issue.error, "");
  EXPECT_EQ(Read(scratch_ / "ann/.local/share/qpl1/issue1"), kDemo);

  // The home directory is given again and already holds a copy from the first call, yet the data
  // home is the one used.
  issue = host::PrepareDemoIssue(
      demo_, {.dataHome = (scratch_ / "data").string(), .home = (scratch_ / "ann").string()});
  ASSERT_EQ(issue.error, "");
  EXPECT_EQ(issue.directory, scratch_ / "data/qpl1/issue1");
  EXPECT_EQ(Read(issue.directory), kDemo);
}

// The shell renames the reader's settings where it runs: run inside the demo, it would change the
// demo itself.
TEST_F(DemoIssueTest, AWorkingCopyInsideTheDemoIsRefused) {
  // The path through this link does not begin with the demo's path, so comparing names alone would
  // let it pass; the link has to be resolved.
  fs::create_symlink(demo_, scratch_ / "link-to-demo");
  for (const fs::path& inside :
       {demo_, demo_ / "extras", demo_ / "new/deeper", scratch_ / "link-to-demo" / "copy"}) {
    SCOPED_TRACE(inside);
    const host::DemoIssue issue = host::PrepareDemoIssue(demo_, {.issueDirectory = inside});
    EXPECT_NE(issue.error.find("lies inside the demo issue"), std::string::npos) << issue.error;
    EXPECT_TRUE(issue.directory.empty());
  }
  // The refusal must come before any directory is created, or the attempt would already have
  // changed the demo.
  EXPECT_FALSE(fs::exists(demo_ / "new"));
  EXPECT_FALSE(fs::exists(demo_ / "copy"));
  // Beside the demo, a name that only begins like it, is fine.
  EXPECT_EQ(host::PrepareDemoIssue(demo_, {.issueDirectory = demo_.string() + "-copy"}).error, "");
}

TEST(DemoIssueLayout, TheBuildTreeLaysOutTheDemoAsAnInstallDoes) {
  EXPECT_EQ(host::DemoIssueBeside("/nowhere/bin/qpl1"), fs::path());
  // An empty demo path stands for a demo that was not found, and the error has to name the place
  // where it is expected.
  const host::DemoIssue missing = host::PrepareDemoIssue({}, {.home = "/home/ann"});
  EXPECT_NE(missing.error.find("share/qpl1/issue1"), std::string::npos) << missing.error;

  // The tests run from the build tree's bin/, beside the shell.
  const fs::path demo = host::DemoIssueDirectory();
  ASSERT_FALSE(demo.empty()) << "no share/qpl1/issue1 beside the test's bin/";
  // Names and bytes must both match the source directory, so a file added there but not laid out
  // by the build fails here.
  EXPECT_EQ(Read(demo), Read(fs::path(QPL1_SOURCE_DIR) / "issue1"));
}

}  // namespace
