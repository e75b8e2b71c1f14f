#include "bench/window_session.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "hosts/desktop/sdl_window.h"
#include "pc/palette.h"

namespace bench {

namespace {

using std::chrono::milliseconds;

constexpr auto kWindowTimeout = std::chrono::seconds(10);
constexpr auto kEndTimeout = std::chrono::seconds(2);
// The X server's screen, as PrivateXServer makes it by default.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The display QPL1_BENCH_DISPLAY names (":N", or just N), else none: the lowest free one.
std::string DisplayAsked() {
  const char* asked = std::getenv("QPL1_BENCH_DISPLAY");
  if (asked == nullptr || *asked == '\0') return "";
  const std::string_view number = asked[0] == ':' ? asked + 1 : asked;
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
    throw std::runtime_error("QPL1_BENCH_DISPLAY is no display number (such as :99): " +
                             std::string(asked));
  }
  return ":" + std::string(number);
}
// Frames come at most 30 times a second; the rectangles of one come together.
constexpr auto kSameFrame = milliseconds(3);

// The text screen's size in pixels, which the window shows at 4:3.
constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;
// 80 columns of 9 and 25 rows of 16 fill the 720 by 400 pixels.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// Three cells that tell the menu from anything else the window shows: the red screen at the top
// left, the cyan frame's corner and the blue inside of the menu's window.
struct MenuCell {
  int row;
  int column;
  int color;
};
// Rows and columns count from 1 and the color is an index into pc::kPalette: {5, 2, 3} is row 5,
// column 2, color 3.
constexpr std::array<MenuCell, 3> kMenuSignature = {{{1, 1, 4}, {5, 2, 3}, {6, 10, 1}}};

// Packed as 0xRRGGBB, like PixelRgb's result, so that ShowsMenu can compare the two directly.
uint32_t Rgb(int pcColor) {
  const pc::Rgb rgb = pc::kPalette[static_cast<size_t>(pcColor)];
  return static_cast<uint32_t>(rgb.red) << 16 | static_cast<uint32_t>(rgb.green) << 8 | rgb.blue;
}

std::filesystem::path MakeScratchDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "qpl1-window-bench-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in pattern, which is why the string itself is
  // returned.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

uint32_t PixelRgb(XImage* image, int x, int y) {
  const unsigned long pixel = XGetPixel(image, x, y);
  // Moves a channel down to bit 0 and stretches it to 0..255, whatever the depth of the visual.
  // With mask 0xF800 the shift is 11 and most is 31, so 31 gives 255 and 16 gives 131. An empty
  // mask has no set bit to stop the loop below, hence the early return.
  const auto channel = [pixel](unsigned long mask) -> uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long most = mask >> shift;
    return static_cast<uint32_t>(value * 255 / most);
  };
  return channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
         channel(image->blue_mask);
}

}  // namespace

WindowSession::WindowSession(std::string qpl1, int displayWidth, int displayHeight)
    : server_(displayWidth, displayHeight, DisplayAsked()),
      qpl1_(std::move(qpl1)),
      directory_(MakeScratchDirectory()) {
  // Which display each measurement ran on, for bench/run to say.
  std::fprintf(stderr, "X display %s\n", server_.display().c_str());
  display_ = XOpenDisplay(server_.display().c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot reach the X server");
  int damageError = 0;
  int major = 0;
  int minor = 0;
  int event = 0;
  int error = 0;
  if (!XDamageQueryExtension(display_, &damageEventBase_, &damageError) ||
      !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    throw std::runtime_error("the X server lacks the Damage or XTest extension");
  }
}

WindowSession::~WindowSession() {
  if (pid_ > 0) {
    // Asked to end, as a desktop session would; what lingers is killed.
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kEndTimeout;
    // WNOHANG gives 0 while the child still runs and reaps it once it has ended. It is asked every
    // 10 ms until kEndTimeout has passed.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      usleep(10000);
    }
  }
  // The damage record went with the window; the rest goes with the connection.
  XCloseDisplay(display_);
  // With an error_code remove_all reports failure without a filesystem exception, which must not
  // leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

WindowSession::Clock::duration WindowSession::Start() {
  // Map events of the root's children are asked for, and the request synced, before the fork: a
  // window opened quickly could otherwise be mapped unnoticed.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
  const std::string displayVariable = "DISPLAY=" + server_.display();
  const std::string home = "HOME=" + directory_.string();
  const auto started = Clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // No terminal of its own, as when started from a desktop.
    setsid();
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    // A child that fails here or in execve leaves by _exit, without running the parent's exit
    // handlers or destructors. The parent learns of it only when AwaitWindow times out.
    if (chdir(directory_.c_str()) != 0) _exit(127);
    const char* argv[] = {qpl1_.c_str(), "--window", nullptr};
    // This is the program's whole environment; nothing is inherited from the caller's, and HOME is
    // the scratch directory.
    const char* environment[] = {
        displayVariable.c_str(), home.c_str(),        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LANG=C.UTF-8",          "COMSPEC=/bin/true", nullptr};
    execve(qpl1_.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(environment));
    _exit(127);
  }
  AwaitWindow(started + kWindowTimeout);
  return AwaitMenu() - started;
}

void WindowSession::AwaitWindow(Clock::time_point deadline) {
  XEvent event;
  while (window_ == 0) {
    if (!NextEvent(event, deadline)) throw std::runtime_error("the window did not open");
    if (event.type != MapNotify) continue;
    // The first window mapped directly under the root is taken as the program's.
    window_ = event.xmap.window;
  }
  // Raw rectangles are reported one by one as they are drawn, with no need to subtract the damage
  // before the next report.
  damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
  // No window manager gives it the keyboard: the session does, as a click on it would.
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

bool WindowSession::NextEvent(XEvent& event, Clock::time_point deadline) {
  for (;;) {
    // The queue is looked at before the clock, so an event already waiting is returned even when
    // the deadline has passed.
    if (XPending(display_) > 0) {
      XNextEvent(display_, &event);
      return true;
    }
    const auto rest = deadline - Clock::now();
    if (rest <= Clock::duration::zero()) return false;
    pollfd ready{ConnectionNumber(display_), POLLIN, 0};
    // Rounded up: a rest of 0.4 ms would otherwise become a poll of 0 and the loop would spin.
    // What poll returns does not matter, as the loop checks queue and clock again.
    poll(&ready, 1, static_cast<int>(std::chrono::ceil<milliseconds>(rest).count()));
  }
}

WindowSession::Clock::time_point WindowSession::Press(KeySym key) {
  const KeyCode code = XKeysymToKeycode(display_, key);
  if (code == 0) throw std::runtime_error("the X server's keyboard has no such key");
  // Taken before the requests are made, so the measured time includes their way to the server.
  // XFlush sends them at once instead of leaving them in Xlib's buffer.
  const auto sent = Clock::now();
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
  return sent;
}

std::optional<WindowSession::Clock::time_point> WindowSession::AwaitFrame(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  XEvent event;
  while (NextEvent(event, deadline)) {
    if (event.type != damageEventBase_ + XDamageNotify) continue;
    // This is when the event is read, not when it arrived. A caller timing a key must therefore
    // empty the queue first, as a CountFrames pause does.
    const auto shown = Clock::now();
    // A frame may go into the window as several rectangles, one put after the other: what follows
    // within a moment is the same frame.
    while (NextEvent(event, Clock::now() + kSameFrame)) {
    }
    return shown;
  }
  return std::nullopt;
}

// Blocks for the whole span even if nothing is drawn, so it also serves as a pause that uses up
// old frames.
int WindowSession::CountFrames(Clock::duration span) {
  const auto end = Clock::now() + span;
  int frames = 0;
  while (AwaitFrame(end - Clock::now())) ++frames;
  return frames;
}

bool WindowSession::ShowsMenu() {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
  const SDL_Rect picture = host::PlacePicture(attributes.width, attributes.height);
  if (picture.w <= 0 || picture.h <= 0) return false;
  for (const MenuCell& cell : kMenuSignature) {
    // The middle of the cell, scaled to the picture. In one of 720 by 540, row 6, column 10 is
    // read at x 85 (9 * 9 + 4) and y 118 (88 * 540 / 400) from its corner.
    const int x =
        picture.x + ((cell.column - 1) * kCellWidth + kCellWidth / 2) * picture.w / kTextWidth;
    const int y =
        picture.y + ((cell.row - 1) * kCellHeight + kCellHeight / 2) * picture.h / kTextHeight;
    XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const uint32_t rgb = PixelRgb(image, 0, 0);
    XDestroyImage(image);
    if (rgb != Rgb(cell.color)) return false;
  }
  return true;
}

WindowSession::Clock::time_point WindowSession::AwaitMenu() {
  const auto deadline = Clock::now() + kWindowTimeout;
  // The picture may be in the window already, before this session watched for it.
  if (ShowsMenu()) return Clock::now();
  while (std::optional<Clock::time_point> frame = AwaitFrame(deadline - Clock::now())) {
    // The frame's own time is returned, so reading the pixels back is not counted.
    if (ShowsMenu()) return *frame;
  }
  throw std::runtime_error("the window did not show the menu");
}

std::optional<WindowSession::Clock::time_point> WindowSession::AwaitUnmap(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  XEvent event;
  while (NextEvent(event, deadline)) {
    if (event.type == UnmapNotify && event.xunmap.window == window_) return Clock::now();
  }
  return std::nullopt;
}

std::optional<WindowSession::Clock::time_point> WindowSession::AwaitExit(Clock::duration timeout) {
  // A pidfd is readable the moment the process ends, where polling waitpid would add its step.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (ended < 0) throw std::runtime_error("pidfd_open failed");
  pollfd ready{ended, POLLIN, 0};
  const int timeoutMs = static_cast<int>(std::chrono::ceil<milliseconds>(timeout).count());
  int got = 0;
  while ((got = poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  const auto now = Clock::now();
  close(ended);
  if (got <= 0) return std::nullopt;
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return now;
}

WindowPicture WindowSession::Capture() {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) {
    throw std::runtime_error("the window is gone");
  }
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("cannot read the window's pixels");
  WindowPicture picture{attributes.width, attributes.height, {}};
  picture.pixels.reserve(static_cast<size_t>(picture.width * picture.height));
  // Line by line, the order in which WindowPicture::At indexes.
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(PixelRgb(image, x, y));
  }
  XDestroyImage(image);
  return picture;
}

}  // namespace bench
