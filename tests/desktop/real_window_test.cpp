// `qpl1 --window` in a real window on an X server of its own (Xvfb): keys typed with xdotool,
// the window's pixels read back with ImageMagick's import and compared with what the renderer
// draws, scaled as the window scales it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/desktop/pc_fonts.h"
#include "hosts/desktop/sdl_window.h"
#include "hosts/headless/headless_host.h"
#include "pc/display_renderer.h"
#include "pc/issue_files.h"
#include "pc/palette.h"
#include "shell/main_menu.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kShowTimeout = std::chrono::seconds(10);

// A picture in 8-bit red, green and blue, as a PPM holds it.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

// How much of window pixels [target, target + 1) falls on each picture pixel, when `from` of
// them span `to` window pixels: the share of each, the picture's pixels averaged under the
// window's.
std::vector<std::pair<int, double>> Coverage(int target, int from, int to) {
  std::vector<std::pair<int, double>> shares;
  const double begin = static_cast<double>(target) * from / to;
  const double end = static_cast<double>(target + 1) * from / to;
  for (int source = static_cast<int>(begin); source < from && source < end; ++source) {
    const double part = std::min<double>(end, source + 1) - std::max<double>(begin, source);
    if (part > 1e-9) shares.emplace_back(source, part * to / from);
  }
  return shares;
}

// The renderer's frame as the window should show it at `width` x `height`: at 4:3 in the middle,
// black bars around, each window pixel the mean of the frame's pixels under it. `pure` marks the
// window pixels that lie within one frame pixel, which must be its exact colour.
RgbPicture AsWindowShowsIt(const pc::IndexedFrame& frame, int width, int height,
                           std::vector<bool>* pure = nullptr) {
  RgbPicture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3))};
  if (pure != nullptr) pure->assign(static_cast<size_t>(width * height), true);
  const SDL_Rect place = host::PlacePicture(width, height);
  std::vector<std::vector<std::pair<int, double>>> across(static_cast<size_t>(place.w));
  for (int x = 0; x < place.w; ++x)
    across[static_cast<size_t>(x)] = Coverage(x, frame.width, place.w);
  for (int y = 0; y < place.h; ++y) {
    const auto down = Coverage(y, frame.height, place.h);
    for (int x = 0; x < place.w; ++x) {
      double mean[3] = {0, 0, 0};
      for (const auto& [line, lineShare] : down) {
        for (const auto& [column, columnShare] : across[static_cast<size_t>(x)]) {
          const pc::Rgb rgb = pc::kPalette[frame.At(column, line) & 0x0F];
          mean[0] += rgb.red * lineShare * columnShare;
          mean[1] += rgb.green * lineShare * columnShare;
          mean[2] += rgb.blue * lineShare * columnShare;
        }
      }
      const size_t at = static_cast<size_t>((place.y + y) * width + place.x + x);
      for (int channel = 0; channel < 3; ++channel) {
        picture.bytes[at * 3 + static_cast<size_t>(channel)] =
            static_cast<uint8_t>(std::lround(mean[channel]));
      }
      if (pure != nullptr)
        (*pure)[at] = down.size() == 1 && across[static_cast<size_t>(x)].size() == 1;
    }
  }
  return picture;
}

// How many pixels of `shown` differ from `expected`: by more than a rounding's 2 in a channel,
// or at all where `pure` says the pixel lies within one of the frame's.
size_t Differing(const RgbPicture& shown, const RgbPicture& expected,
                 const std::vector<bool>& pure) {
  if (shown.width != expected.width || shown.height != expected.height) {
    return static_cast<size_t>(std::max(shown.width * shown.height, 1));
  }
  size_t differing = 0;
  for (size_t i = 0; i < pure.size(); ++i) {
    const int most = pure[i] ? 0 : 2;
    bool differs = false;
    for (size_t channel = 0; channel < 3; ++channel) {
      differs |= std::abs(shown.bytes[i * 3 + channel] - expected.bytes[i * 3 + channel]) > most;
    }
    differing += differs;
  }
  return differing;
}

// What a command prints on its standard output; nothing when it fails.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

// A binary PPM (P6, 8 bits a channel) as import writes it.
std::optional<RgbPicture> ParsePpm(const std::string& ppm) {
  RgbPicture picture;
  int most = 0;
  int consumed = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &most,
                  &consumed) != 3 ||
      most != 255) {
    return std::nullopt;
  }
  const size_t start = static_cast<size_t>(consumed) + 1;  // one white space after the header
  const size_t size = static_cast<size_t>(picture.width * picture.height * 3);
  if (ppm.size() < start + size) return std::nullopt;
  picture.bytes.assign(ppm.begin() + static_cast<ptrdiff_t>(start),
                       ppm.begin() + static_cast<ptrdiff_t>(start + size));
  return picture;
}

class RealWindow : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "import"}) {
      if (!Output(std::string("command -v ") + tool + " >/dev/null && echo found")) {
        GTEST_SKIP() << tool << " is missing: scripts/setup --tests installs it";
      }
    }
    try {
      server_.emplace();
    } catch (const testing_support::XServerUnavailable& error) {
      GTEST_SKIP() << "no X server starts here: " << error.what();
    }
    directory_ = fs::path(QPL1_TEST_TMP) / ("real-window-" + std::to_string(getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }

  void TearDown() override {
    Stop();
    server_.reset();
    if (!HasFailure()) fs::remove_all(directory_);
  }

  // Asks the program to end as a desktop session asks; kills it if it lingers.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    pid_ = -1;
  }

  // Starts `qpl1 --window` in the scratch directory, with `comspec` as its command interpreter,
  // and finds its window. Its standard error is `standardError` where that is 0 or more.
  void Start(const std::string& comspec, const std::string& standardOutput = "/dev/null",
             int standardError = -1) {
    const std::string display = "DISPLAY=" + server_->display();
    const std::string home = "HOME=" + directory_.string();
    const std::string interpreter = "COMSPEC=" + comspec;
    const std::string leaks = std::string("LSAN_OPTIONS=suppressions=") + QPL1_LEAK_SUPPRESSIONS;
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setsid();
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      const int output = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(output, STDOUT_FILENO);
      if (standardError >= 0) dup2(standardError, STDERR_FILENO);
      if (chdir(directory_.c_str()) != 0) _exit(127);
      const char* argv[] = {QPL1_BINARY, "--window", nullptr};
      const char* environment[] = {display.c_str(),
                                   home.c_str(),
                                   interpreter.c_str(),
                                   "PATH=/usr/local/bin:/usr/bin:/bin",
                                   "LANG=C.UTF-8",
                                   leaks.c_str(),
                                   nullptr};
      execve(QPL1_BINARY, const_cast<char* const*>(argv), const_cast<char* const*>(environment));
      _exit(127);
    }
    const std::optional<std::string> found =
        X("timeout 10 xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) +
          " | head -n 1");
    ASSERT_TRUE(found && !found->empty()) << "the window did not open";
    window_ = found->substr(0, found->find('\n'));
    // No window manager gives it the keyboard; xdotool does, as a click would.
    ASSERT_TRUE(X("xdotool windowfocus --sync " + window_));
  }

  // The program's exit status once it has ended, within `timeout`; nothing if it has not.
  std::optional<int> ExitStatus(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Runs an X client on the private server.
  std::optional<std::string> X(const std::string& command) {
    return Output("DISPLAY=" + server_->display() + " " + command);
  }

  std::optional<RgbPicture> Capture() {
    const std::optional<std::string> ppm = X("import -window " + window_ + " -depth 8 ppm:-");
    return ppm ? ParsePpm(*ppm) : std::nullopt;
  }

  // Waits until the window shows `frame` at its own scale; false (with the last picture kept in
  // the scratch directory, under `name`) when it does not in time.
  bool Shows(const pc::IndexedFrame& frame, const std::string& name) {
    std::optional<RgbPicture> shown;
    std::optional<RgbPicture> expected;
    std::vector<bool> pure;
    size_t differing = 0;
    const auto deadline = Clock::now() + kShowTimeout;
    while (Clock::now() < deadline) {
      shown = Capture();
      if (shown) {
        if (!expected || expected->width != shown->width || expected->height != shown->height) {
          expected = AsWindowShowsIt(frame, shown->width, shown->height, &pure);
        }
        differing = Differing(*shown, *expected, pure);
        if (differing == 0) return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    if (!shown) {
      ADD_FAILURE() << "the window's pixels could not be read";
      return false;
    }
    const fs::path kept = directory_ / (name + ".ppm");
    std::ofstream(kept, std::ios::binary) << "P6\n"
                                          << shown->width << ' ' << shown->height << "\n255\n"
                                          << std::string(shown->bytes.begin(), shown->bytes.end());
    ADD_FAILURE() << differing << " of " << shown->width * shown->height
                  << " pixels differ from the renderer's frame at " << shown->width << " x "
                  << shown->height << "; the window's picture is in " << kept;
    return false;
  }

  // Waits until the window's band of frame lines `first`..`last` shows those lines of `frame`.
  bool ShowsLines(const pc::IndexedFrame& frame, int first, int last) {
    const auto deadline = Clock::now() + kShowTimeout;
    while (Clock::now() < deadline) {
      if (const std::optional<RgbPicture> shown = Capture()) {
        std::vector<bool> pure;
        const RgbPicture expected = AsWindowShowsIt(frame, shown->width, shown->height, &pure);
        const SDL_Rect place = host::PlacePicture(shown->width, shown->height);
        // Only the window lines that show nothing but those frame lines.
        RgbPicture band{shown->width, 0, {}};
        RgbPicture expectedBand = band;
        std::vector<bool> bandPure;
        for (int y = 0; y < place.h; ++y) {
          const auto down = Coverage(y, frame.height, place.h);
          if (down.front().first < first || down.back().first > last) continue;
          const auto row = static_cast<ptrdiff_t>((place.y + y) * shown->width);
          const auto rowBytes = row * 3;
          const auto width = static_cast<ptrdiff_t>(shown->width);
          band.bytes.insert(band.bytes.end(), shown->bytes.begin() + rowBytes,
                            shown->bytes.begin() + rowBytes + width * 3);
          expectedBand.bytes.insert(expectedBand.bytes.end(), expected.bytes.begin() + rowBytes,
                                    expected.bytes.begin() + rowBytes + width * 3);
          bandPure.insert(bandPure.end(), pure.begin() + row, pure.begin() + row + width);
          ++band.height;
          ++expectedBand.height;
        }
        if (band.height > 0 && Differing(band, expectedBand, bandPure) == 0) return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }

  std::optional<testing_support::PrivateXServer> server_;
  fs::path directory_;
  pid_t pid_ = -1;
  std::string window_;
};

// The menu's screens at the start and after Down, drawn by the renderer from the headless host's
// cells.
struct MenuFrames {
  pc::IndexedFrame menu;
  pc::IndexedFrame afterDown;
};

MenuFrames ExpectedMenuFrames() {
  const pc::DisplayRenderer renderer(host::LoadTextFont());
  MenuFrames frames;
  host::HeadlessHost headless;
  headless.Then([&] { frames.menu = renderer.Render(headless.display()); })
      .Extended(pc::scan::kDown)
      .Then([&] { frames.afterDown = renderer.Render(headless.display()); });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  return frames;
}

TEST_F(RealWindow, ShowsTheMenuPixelForPixelAndDownMovesTheBar) {
  const MenuFrames expected = ExpectedMenuFrames();
  ASSERT_NE(expected.menu, expected.afterDown);
  Start("/bin/true");
  ASSERT_TRUE(Shows(expected.menu, "menu"));
  ASSERT_TRUE(X("xdotool key Down"));
  EXPECT_TRUE(Shows(expected.afterDown, "after-down"));
}

// On displays of four sizes the window opens at 1440 x 1080 (twice the text mode's width),
// 1080 x 810 and, where the display is smaller than the PC's 720 x 540, at the display's size
// (at 640 x 360 fewer lines than the text mode's 400): every block even, its middle exact, the
// blends only at the edges, no line dropped.
TEST_F(RealWindow, TheMenuIsSharpAndWholeAtEverySize) {
  const MenuFrames expected = ExpectedMenuFrames();
  struct Display {
    int width;
    int height;
    const char* least;  // the least size the window asks the desktop for
  };
  for (const Display display :
       {Display{1600, 1200, "720 by 540"}, Display{1280, 1024, "720 by 540"},
        Display{640, 480, "640 by 480"}, Display{640, 360, "640 by 360"}}) {
    SCOPED_TRACE(testing::Message() << display.width << " x " << display.height);
    Stop();
    server_.reset();
    server_.emplace(display.width, display.height);
    Start("/bin/true");
    EXPECT_TRUE(Shows(expected.menu, "menu-" + std::to_string(display.width) + "x" +
                                         std::to_string(display.height)));
    const std::optional<std::string> hints = X("xprop -id " + window_ + " WM_NORMAL_HINTS");
    ASSERT_TRUE(hints);
    EXPECT_NE(hints->find(std::string("minimum size: ") + display.least), std::string::npos)
        << *hints;
  }
}

TEST_F(RealWindow, ACommandInterpretersColouredTextShowsInTheWindowAndTheMenuComesBack) {
  const MenuFrames expected = ExpectedMenuFrames();
  // An interpreter that notes how it was run; alone (the session) it prints three words in
  // colours, brown, bright blue and grey on green, and waits for a line.
  const fs::path log = directory_ / "interpreter.log";
  const fs::path interpreter = directory_ / "interpreter";
  std::ofstream(interpreter) << "#!/bin/sh\n"
                             << "echo \"run: $*\" >> '" << log.string() << "'\n"
                             << "[ $# -gt 0 ] && exit 0\n"
                             << "printf '\\033[33mBROWN\\033[0m \\033[1;34mBLUE\\033[0m "
                                "\\033[37;42mGREEN\\033[0m\\n'\n"
                             << "read answer\n";
  fs::permissions(interpreter, fs::perms::owner_all);
  Start(interpreter.string());
  ASSERT_TRUE(Shows(expected.menu, "menu"));

  ASSERT_TRUE(X("xdotool key r"));
  std::vector<pc::TextCell> cells(pc::kTextColumns * pc::kTextRows);
  const auto put = [&](int column, std::string_view word, uint8_t attribute) {
    for (size_t i = 0; i < word.size(); ++i) {
      cells[static_cast<size_t>(column - 1) + i] = {static_cast<uint8_t>(word[i]), attribute};
    }
  };
  put(1, "BROWN", pc::attribute::Make(6, 0));
  put(7, "BLUE", pc::attribute::Make(9, 0));
  put(12, "GREEN", pc::attribute::Make(7, 2));
  pc::IndexedFrame session;
  const pc::DisplayRenderer renderer(host::LoadTextFont());
  renderer.RenderText(cells, {}, session);
  // The first row of the child's screen: the cursor blinks on the second.
  const int glyphHeight = renderer.font().height();
  EXPECT_TRUE(ShowsLines(session, 0, glyphHeight - 1))
      << "the session's first row is not its coloured words";

  ASSERT_TRUE(X("xdotool key Return"));
  EXPECT_TRUE(Shows(expected.menu, "menu-again")) << "the menu did not come back";
  std::ifstream runs(log);
  const std::string recorded((std::istreambuf_iterator<char>(runs)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(recorded, "run: -c renread\nrun: \n");
}

// Without a window manager nothing gives the window its size back after full screen: Alt+Enter
// twice must leave the picture laid out for the window, not for the whole display.
TEST_F(RealWindow, FullScreenTwiceLaysThePictureOutForTheWindowAgain) {
  const MenuFrames expected = ExpectedMenuFrames();
  Start("/bin/true");
  ASSERT_TRUE(Shows(expected.menu, "menu"));
  ASSERT_TRUE(X("xdotool key alt+Return"));
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(X("xdotool key alt+Return"));
  EXPECT_TRUE(Shows(expected.menu, "after-full-screen"));
}

// After a confirmed quit the farewell stays its two seconds, and the process ends with its
// window: nothing of the end lingers once the window has gone.
TEST_F(RealWindow, TheProcessEndsWhenTheFarewellsWindowCloses) {
  // Quitting renames the reader's settings back.
  std::ofstream(directory_ / pc::kReaderAtWork) << "settings";
  Start("/bin/true");
  ASSERT_TRUE(Shows(ExpectedMenuFrames().menu, "menu"));
  ASSERT_TRUE(X("xdotool key x"));
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(X("xdotool key Return"));
  const auto quit = Clock::now();
  // The window is there while the farewell is.
  while (X("xwininfo -id " + window_ + " 2>/dev/null | grep -q IsViewable") &&
         Clock::now() - quit < kShowTimeout) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  const auto windowGone = Clock::now();
  EXPECT_GE(windowGone - quit, milliseconds(1500)) << "the farewell did not stay its time";
  EXPECT_EQ(ExitStatus(milliseconds(500)), std::optional<int>(0))
      << "the process outlived its window by more than half a second";
  EXPECT_TRUE(fs::exists(directory_ / pc::kReaderAtRest));
}

// Whether process `pid` is gone: ended, or a zombie that nothing has reaped yet.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'Z';
}

// Xlib ends the process where it stands when the X server goes; the window host first ends the
// command's session, a job deaf to the hang-up too, and writes the report showing, then ends
// with 129: also when what it says on standard error goes into a pipe nobody reads any more.
TEST_F(RealWindow, LosingTheDisplayEndsTheSessionsJobsAndKeepsTheReportShowing) {
  const fs::path jobFile = directory_ / "job.pid";
  const fs::path interpreter = directory_ / "interpreter";
  std::ofstream(interpreter) << "#!/bin/sh\n"
                             << "[ $# -gt 0 ] && exit 0\n"
                             << "sh -c 'trap \"\" HUP; echo $$ > " << jobFile.string()
                             << "; exec sleep 300' &\n"
                             << "read answer\n";
  fs::permissions(interpreter, fs::perms::owner_all);
  const fs::path output = directory_ / "stdout";
  struct Case {
    bool report;
    bool errorUnread;  // standard error a pipe whose reader has gone
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    const bool report = c.report;
    SCOPED_TRACE(report ? "the report showing" : "a job deaf to the hang-up running");
    SCOPED_TRACE(c.errorUnread ? "standard error unread" : "standard error read");
    Stop();
    server_.reset();
    server_.emplace();
    int unread[2] = {-1, -1};
    if (c.errorUnread) {
      ASSERT_EQ(pipe(unread), 0);
      close(unread[0]);
    }
    Start(interpreter.string(), output.string(), unread[1]);
    if (unread[1] >= 0) close(unread[1]);
    ASSERT_TRUE(Shows(ExpectedMenuFrames().menu, "menu"));
    pid_t job = -1;
    if (report) {
      // Quitting renames browse.com, which this directory lacks: the report and its key wait.
      ASSERT_TRUE(X("xdotool key x"));
      std::this_thread::sleep_for(milliseconds(300));
      ASSERT_TRUE(X("xdotool key Return"));
      std::this_thread::sleep_for(milliseconds(700));
    } else {
      ASSERT_TRUE(X("xdotool key r"));
      const auto deadline = Clock::now() + kShowTimeout;
      while (job <= 0 && Clock::now() < deadline) {
        std::ifstream(jobFile) >> job;
        std::this_thread::sleep_for(milliseconds(20));
      }
      ASSERT_GT(job, 0) << "the session's job did not start";
    }
    server_.reset();  // the X server killed
    EXPECT_EQ(ExitStatus(std::chrono::seconds(5)), std::optional<int>(129));
    if (job > 0) {
      EXPECT_TRUE(Gone(job)) << "the job that ignores the hang-up outlived the window";
      if (!Gone(job)) kill(job, SIGKILL);
    }
    std::ifstream written(output);
    const std::string printed((std::istreambuf_iterator<char>(written)),
                              std::istreambuf_iterator<char>());
    if (report) {
      EXPECT_NE(printed.find("File not found"), std::string::npos) << printed;
    } else {
      EXPECT_EQ(printed, "");
    }
  }
}

// The pointer as the mouse driver knows it: wherever it was when the window opened (over the
// window, or elsewhere and moved over it in the text mode), a move of 2 pixels within its cell
// leaves the saver running, and leaving the cell ends it.
TEST_F(RealWindow, TheSaverEndsOnlyWhenThePointerLeavesItsCell) {
  const MenuFrames expected = ExpectedMenuFrames();
  for (bool overTheWindowAtStart : {true, false}) {
    SCOPED_TRACE(overTheWindowAtStart ? "over the window at its start" : "moved over it later");
    Stop();
    server_.reset();
    server_.emplace();
    // The middle of the 1280 x 1024 display is over the window opened in its middle.
    ASSERT_TRUE(X(overTheWindowAtStart ? "xdotool mousemove 640 512" : "xdotool mousemove 5 5"));
    Start("/bin/true");
    ASSERT_TRUE(Shows(expected.menu, "menu"));
    if (!overTheWindowAtStart) {
      ASSERT_TRUE(X("xdotool mousemove 640 512"));
    }
    ASSERT_TRUE(X("xdotool key s"));
    std::this_thread::sleep_for(milliseconds(800));
    const auto showsTheMenu = [&] {
      const std::optional<RgbPicture> shown = Capture();
      if (!shown) return true;
      std::vector<bool> pure;
      const RgbPicture menu = AsWindowShowsIt(expected.menu, shown->width, shown->height, &pure);
      return Differing(*shown, menu, pure) == 0;
    };
    ASSERT_FALSE(showsTheMenu()) << "the saver did not start";
    ASSERT_TRUE(X("xdotool mousemove 642 513"));
    std::this_thread::sleep_for(milliseconds(800));
    EXPECT_FALSE(showsTheMenu()) << "a move within the pointer's cell ended the saver";
    ASSERT_TRUE(X("xdotool mousemove 700 600"));
    EXPECT_TRUE(Shows(expected.menu, "menu-after-saver")) << "leaving the cell did not end it";
  }
}

}  // namespace
