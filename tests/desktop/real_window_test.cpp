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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/desktop/pc_fonts.h"
#include "hosts/desktop/sdl_window.h"
#include "hosts/headless/headless_host.h"
#include "pc/display_renderer.h"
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

// The renderer's frame as the window shows it at `width` x `height`: at 4:3 in the middle, each
// pixel of the window taken from the frame's pixel under it, black bars around.
RgbPicture AsWindowShowsIt(const pc::IndexedFrame& frame, int width, int height) {
  RgbPicture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3))};
  const SDL_Rect place = host::PlacePicture(width, height);
  for (int y = 0; y < place.h; ++y) {
    for (int x = 0; x < place.w; ++x) {
      const uint8_t color = frame.At(x * frame.width / place.w, y * frame.height / place.h);
      const pc::Rgb rgb = pc::kPalette[color & 0x0F];
      uint8_t* out = &picture.bytes[static_cast<size_t>(((place.y + y) * width + place.x + x) * 3)];
      out[0] = rgb.red;
      out[1] = rgb.green;
      out[2] = rgb.blue;
    }
  }
  return picture;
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
    if (pid_ > 0) {
      // Asked to end as a desktop session asks; killed if it lingers.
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
    }
    server_.reset();
    if (!HasFailure()) fs::remove_all(directory_);
  }

  // Starts `qpl1 --window` in the scratch directory, with `comspec` as its command interpreter,
  // and finds its window.
  void Start(const std::string& comspec) {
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
      dup2(devNull, STDOUT_FILENO);
      if (chdir(directory_.c_str()) != 0) _exit(127);
      const char* argv[] = {QPL1_BINARY, "--window", nullptr};
      const char* environment[] = {display.c_str(),     home.c_str(),
                                   interpreter.c_str(), "PATH=/usr/local/bin:/usr/bin:/bin",
                                   "LANG=C.UTF-8",      nullptr};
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
    const auto deadline = Clock::now() + kShowTimeout;
    while (Clock::now() < deadline) {
      shown = Capture();
      if (shown) {
        expected = AsWindowShowsIt(frame, shown->width, shown->height);
        if (*shown == *expected) return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    if (!shown) {
      ADD_FAILURE() << "the window's pixels could not be read";
      return false;
    }
    size_t differing = 0;
    for (size_t i = 0; i < shown->bytes.size(); i += 3) {
      differing += shown->bytes[i] != expected->bytes[i] ||
                   shown->bytes[i + 1] != expected->bytes[i + 1] ||
                   shown->bytes[i + 2] != expected->bytes[i + 2];
    }
    const fs::path kept = directory_ / (name + ".ppm");
    std::ofstream(kept, std::ios::binary) << "P6\n"
                                          << shown->width << ' ' << shown->height << "\n255\n"
                                          << std::string(shown->bytes.begin(), shown->bytes.end());
    ADD_FAILURE() << differing << " of " << shown->width * shown->height
                  << " pixels differ from the renderer's frame; the window's picture is in "
                  << kept;
    return false;
  }

  // Waits until the window's band of frame lines `first`..`last` shows those lines of `frame`.
  bool ShowsLines(const pc::IndexedFrame& frame, int first, int last) {
    const auto deadline = Clock::now() + kShowTimeout;
    while (Clock::now() < deadline) {
      if (const std::optional<RgbPicture> shown = Capture()) {
        const RgbPicture expected = AsWindowShowsIt(frame, shown->width, shown->height);
        const SDL_Rect place = host::PlacePicture(shown->width, shown->height);
        bool same = true;
        for (int y = place.y; y < place.y + place.h && same; ++y) {
          const int line = (y - place.y) * frame.height / place.h;
          if (line < first || line > last) continue;
          const size_t start = static_cast<size_t>(y * shown->width * 3);
          const size_t size = static_cast<size_t>(shown->width * 3);
          same = std::equal(shown->bytes.begin() + static_cast<ptrdiff_t>(start),
                            shown->bytes.begin() + static_cast<ptrdiff_t>(start + size),
                            expected.bytes.begin() + static_cast<ptrdiff_t>(start));
        }
        if (same) return true;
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

}  // namespace
