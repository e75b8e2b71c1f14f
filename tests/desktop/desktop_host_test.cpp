#include "hosts/desktop/desktop_host.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/graphics.h"
#include "hosts/headless/headless_host.h"
#include "shell/main_menu.h"
#include "shell/screen_saver.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/screen_fixture.h"

namespace {

using desktop_fixture::TextFrame;
using host::DesktopLoop;
using host::HeadlessHost;
using DesktopHost = desktop_fixture::DesktopHostTest;
using namespace std::chrono_literals;

TEST_F(DesktopHost, TheMenuShowsItsScreenAndDownMovesTheBar) {
  // The screens the headless host sees at the same two idles.
  std::vector<pc::TextCell> menu;
  std::vector<pc::TextCell> afterDown;
  HeadlessHost headless;
  headless.Then([&] { menu = headless.Snapshot(); }).Extended(pc::scan::kDown).Then([&] {
    afterDown = headless.Snapshot();
  });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  ASSERT_NE(menu, afterDown);

  pc::IndexedFrame first;
  const int status = Run([](console::Console& console) { shell::RunMainMenu(console); },
                         {Once([&](DesktopLoop& loop) {
                            first = loop.frame();
                            EXPECT_EQ(first, TextFrame(loop, menu));
                            PushKey(SDL_SCANCODE_DOWN);
                          }),
                          Once([&](DesktopLoop& loop) {
                            EXPECT_EQ(loop.frame(), TextFrame(loop, afterDown));
                            EXPECT_NE(loop.frame(), first);
                            EXPECT_EQ(loop.pixelsDrawn(), 2u * 16 * 720)
                                << "a bar move draws the two rows it rewrote, no others";
                          })});
  EXPECT_EQ(status, 129) << "closing the window ends the program as a hang-up does";
  EXPECT_EQ(first.width, 720);
  EXPECT_EQ(first.height, 400);
  EXPECT_EQ(dos_.commands(), std::vector<std::string>{"renread"});
}

// The dialog draws its box, polls the keyboard and only then highlights Yes: the window must not
// rest between the two, or the highlight waits for the next key.
TEST_F(DesktopHost, TheQuitDialogShowsYesHighlightedBeforeAnyOtherKey) {
  std::vector<pc::TextCell> dialog;
  HeadlessHost headless;
  headless.Char('x').EmptyPolls(2).Then([&] { dialog = headless.Snapshot(); });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });

  bool highlightShown = false;
  // Should the highlight never come, the window is closed instead of waiting for ever.
  const SDL_TimerID giveUp = SDL_AddTimer(
      3000,
      [](Uint32, void*) -> Uint32 {
        PushEvent(SDL_QUIT);
        return 0;
      },
      nullptr);
  Run([](console::Console& console) { shell::RunMainMenu(console); },
      {Once([](DesktopLoop&) {
         PushKey(SDL_SCANCODE_X);
         PushText("x");
       }),
       [&](DesktopLoop& loop) {
         return highlightShown = loop.frame() == TextFrame(loop, dialog);
       }});
  SDL_RemoveTimer(giveUp);
  EXPECT_TRUE(highlightShown);
}

TEST_F(DesktopHost, ClosingTheWindowEndsTheProgram) {
  for (bool asWindowEvent : {false, true}) {
    SCOPED_TRACE(asWindowEvent);
    const int status =
        Run([](console::Console& console) { shell::RunMainMenu(console); }, {[&](DesktopLoop&) {
              SDL_Event event{};
              event.type = asWindowEvent ? SDL_WINDOWEVENT : SDL_QUIT;
              event.window.event = SDL_WINDOWEVENT_CLOSE;
              SDL_PushEvent(&event);
              return false;  // the close ends the run, not the harness
            }});
    EXPECT_EQ(status, 129);
  }
}

// A hang-up, an interrupt, a quit or a termination ends the program as the close button does: its
// frames unwind (and a command's session with them), rather than the process dying where it stands.
TEST_F(DesktopHost, AHangUpOrATerminationEndsTheProgramAsClosingTheWindowDoes) {
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal);
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    // One ignored since the start (nohup, a background job) stays ignored, as it should.
    if (current.sa_handler == SIG_IGN) continue;
    bool unwound = false;
    const int status = Run(
        [&](console::Console& console) {
          struct Unwound {
            bool& flag;
            ~Unwound() { flag = true; }
          } guard{unwound};
          shell::RunMainMenu(console);
        },
        {[signal](DesktopLoop&) {
          raise(signal);
          return false;  // the signal ends the run, not the harness
        }});
    EXPECT_EQ(status, 129);
    EXPECT_TRUE(unwound);
  }
}

TEST_F(DesktopHost, ACompanionsDirectoryPathCannotCarryIsRefusedBeforeTheWindowOpens) {
  host::DesktopHostOptions options;
  options.companionDirectory = "/opt/qpl1:old/libexec/qpl1";
  bool ran = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run([&](console::Console&) { ran = true; }, {}, std::move(options)), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot go on PATH"), std::string::npos);
  EXPECT_FALSE(ran);
}

// SDL falls back on its offscreen driver where no display answers: a window that nobody sees and
// whose event wait spins, unless that driver was asked for by name (as these tests do).
TEST_F(DesktopHost, WithoutADisplayTheProgramIsRefusedNotRunUnseen) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "a console display (/dev/dri) might answer";
  screen_fixture::ScopedEnvironment noDriver("SDL_VIDEODRIVER", std::nullopt);
  screen_fixture::ScopedEnvironment noX("DISPLAY", std::nullopt);
  screen_fixture::ScopedEnvironment noWayland("WAYLAND_DISPLAY", std::nullopt);
  bool ran = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run([&](console::Console&) { ran = true; }, {}), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no display"), std::string::npos) << said;
  EXPECT_FALSE(ran);
}

TEST_F(DesktopHost, TheSaverShowsEachEffectsPixelsExactlyAndAKeyEndsIt) {
  constexpr size_t kFirstLook = 12;  // passes before the frame is looked at
  for (float effect : {0.25f, 0.5f}) {
    SCOPED_TRACE(effect);
    const std::vector<float> values = {effect, 0.1f, 0.7f, 0.35f, 0.9f, 0.55f, 0.2f, 0.8f, 0.45f};
    host::ScriptedRandom random(values);
    size_t idles = 0;
    uint64_t framesBefore = 0;
    pc::IndexedFrame seen;
    bool pointerHidden = false;
    const int status = Run([](console::Console& console) { shell::ScreenSaver(console); },
                           {[&](DesktopLoop& loop) {
                             ++idles;
                             // A frame drawn at this idle shows the picture the program left.
                             const bool fresh = loop.framesShown() != framesBefore;
                             framesBefore = loop.framesShown();
                             if (idles < kFirstLook || !fresh) return false;
                             seen = loop.frame();
                             pointerHidden = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
                             PushText(" ");
                             return true;
                           }},
                           &random);
    EXPECT_EQ(status, 0) << "the key ended the saver and the program with it";
    EXPECT_TRUE(pointerHidden);

    host::HeadlessSettings settings;
    settings.randomValues = values;
    HeadlessHost headless(settings);
    std::vector<uint8_t> expected;
    int width = 0;
    headless.EmptyPolls(idles - 1)
        .Then([&] {
          expected.assign(headless.display().Pixels().begin(), headless.display().Pixels().end());
          width = headless.display().pixelWidth();
        })
        .Char(' ');
    headless.Run([](console::Console& console) { shell::ScreenSaver(console); });
    EXPECT_EQ(seen.width, width);
    EXPECT_EQ(seen.height, effect < 0.5f ? 350 : 480);
    EXPECT_TRUE(seen.pixels == expected) << "the window's frame differs from the pixel plane";
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t p) { return p != 0; }), 0);
  }
}

// The window draws only the runs of pixels that changed since its last frame: after many passes
// of each effect (the bubbles scroll every line) at a size that is no whole multiple, what it
// shows is what a whole redraw of the same frame shows.
TEST_F(DesktopHost, AfterManyPartialFramesTheWindowShowsWhatAWholeRedrawDoes) {
  constexpr size_t kLook = 16;  // passes before the window is looked at
  const auto pixelsOf = [](SDL_Surface* surface) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < surface->h; ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                           y * surface->pitch);
      pixels.insert(pixels.end(), line, line + surface->w);
    }
    return pixels;
  };
  for (float effect : {0.25f, 0.5f}) {
    SCOPED_TRACE(effect);
    host::ScriptedRandom random({effect, 0.1f, 0.7f, 0.35f, 0.9f, 0.55f, 0.2f, 0.8f, 0.45f});
    size_t idles = 0;
    uint64_t framesBefore = 0;
    std::vector<uint32_t> shown;
    std::vector<uint32_t> whole;
    int width = 0;
    bool sameFrame = false;
    const int status = Run([](console::Console& console) { shell::ScreenSaver(console); },
                           {[&](DesktopLoop& loop) {
                             SDL_Window* window = loop.window().sdlWindow();
                             if (++idles == 1) SDL_SetWindowSize(window, 1000, 750);
                             const bool fresh = loop.framesShown() != framesBefore;
                             framesBefore = loop.framesShown();
                             if (idles < kLook || !fresh) return false;
                             width = SDL_GetWindowSurface(window)->w;
                             sameFrame = loop.window().shownFrame() == loop.frame();
                             shown = pixelsOf(SDL_GetWindowSurface(window));
                             // The same frame drawn whole, as after the window was uncovered.
                             const_cast<host::SdlWindow&>(loop.window()).Repaint();
                             whole = pixelsOf(SDL_GetWindowSurface(window));
                             PushText(" ");
                             return true;
                           }},
                           &random);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(width, 1000);
    EXPECT_TRUE(sameFrame) << "the window's frame is not the one it was given";
    ASSERT_EQ(shown.size(), whole.size());
    ASSERT_FALSE(shown.empty());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != whole[i];
    EXPECT_EQ(differing, 0u) << "of " << shown.size() << " window pixels";
  }
}

TEST_F(DesktopHost, KeysAndTextReachTheProgramAsTheBiosGivesThem) {
  std::vector<std::string> keys;
  const int status = Run(
      [&](console::Console& console) {
        for (;;) {
          const std::string key = console.ReadKey();
          if (key == "z") return;
          if (!key.empty()) keys.push_back(key);
        }
      },
      {Once([&](DesktopLoop&) {
        // As SDL sends them: each key down, then the text it typed, if any.
        PushKey(SDL_SCANCODE_A);
        PushText("a");
        PushKey(SDL_SCANCODE_A, KMOD_LALT);  // Alt+A: SDL's text for it is dropped
        PushText("a");
        PushKey(SDL_SCANCODE_Q, KMOD_RALT);  // AltGr+Q types @ on a German layout
        PushText("@");
        PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen, never seen
        PushKey(SDL_SCANCODE_DOWN);
        PushKey(SDL_SCANCODE_C, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_2);  // é on a French layout
        PushText("é");
        PushText("z");
      })});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", std::string("\0\x1e", 2), "@",
                                            std::string("\0P", 2), "\x03", "\x82"}));
}

TEST_F(DesktopHost, NothingIsDrawnWhileNothingChangesButABlinkingCellBlinks) {
  for (bool blinking : {false, true}) {
    SCOPED_TRACE(blinking);
    uint64_t framesAtStart = 0;
    uint64_t framesLater = 0;
    std::chrono::steady_clock::time_point startedAt;
    std::chrono::steady_clock::time_point typedAt;
    bool typed = false;
    std::thread typist;
    const int status = Run(
        [&](console::Console& console) {
          console.SetColor(blinking ? 30 : 14, 1);
          console.PrintText("Blink", false);
          while (console.ReadKey() != "y") {
          }
          typed = true;
          while (console.ReadKey() != "z") {
          }
        },
        {Once([&](DesktopLoop& loop) {
           framesAtStart = loop.framesShown();
           startedAt = std::chrono::steady_clock::now();
           // A key from elsewhere after about two blinks; meanwhile the host rests.
           typist = std::thread([] {
             std::this_thread::sleep_for(std::chrono::milliseconds(600));
             PushText("y");
           });
         }),
         [&](DesktopLoop& loop) {
           if (!typed) return false;
           framesLater = loop.framesShown();
           typedAt = std::chrono::steady_clock::now();
           PushText("z");
           return true;
         }});
    typist.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(framesAtStart, 1u);
    if (blinking) {
      // One frame each time the characters show or hide (16 of the VGA's 70 retraces a second),
      // and no other: 600 ms hold two turns at least; a busy machine may take longer to type.
      constexpr auto kPhase = std::chrono::nanoseconds(1'000'000'000LL * 16 / 70);
      const auto turns = static_cast<uint64_t>((typedAt - startedAt) / kPhase) + 1;
      EXPECT_GE(framesLater - framesAtStart, 2u);
      EXPECT_LE(framesLater - framesAtStart, turns);
    } else {
      EXPECT_EQ(framesLater, framesAtStart);
    }
  }
}

// The report's screen with its key wait, as the headless host shows it, and the report as written.
struct ReportSeen {
  std::vector<pc::TextCell> screen;
  std::string report;
};

ReportSeen HeadlessReport(const std::function<void(console::Console&)>& failing) {
  ReportSeen seen;
  host::HeadlessSettings settings;
  settings.reportsOnScreen = true;
  HeadlessHost headless(settings);
  headless.Then([&] { seen.screen = headless.Snapshot(); }).Char(' ');
  seen.report = headless.Run(failing).report;
  return seen;
}

// A key ends the report's wait and the program; the close button ends them too, and the report
// is on standard output either way.
TEST_F(DesktopHost, TheErrorReportShowsInTheWindowWithItsKeyWaitAndOnStandardOutput) {
  const auto failing = [](console::Console& console) {
    console.PrintText("Working", true);
    console.Fail(pc::DosError::kFileNotFound);
  };
  const ReportSeen expected = HeadlessReport(failing);
  ASSERT_FALSE(expected.report.empty());
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "a key");
    testing::internal::CaptureStdout();
    const int status = Run(failing, {Once([&](DesktopLoop& loop) {
                             EXPECT_EQ(loop.frame(), TextFrame(loop, expected.screen))
                                 << "the key wait's screen";
                             if (closed) {
                               PushEvent(SDL_QUIT);
                             } else {
                               PushText(" ");
                             }
                           })});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, closed ? 129 : 0);
    EXPECT_EQ(printed, expected.report);
  }
}

// A fault nothing in the program caught ends it as in every host: with the PC's report, shown with
// its key wait and written out, not with the exception out of the window host.
TEST_F(DesktopHost, AnExceptionNothingCaughtEndsWithThePcsReport) {
  const auto failing = [](console::Console& console) {
    console.PrintText("Working", true);
    throw std::runtime_error("a fault of the program's own");
  };
  const std::string expected = screen_fixture::HeadlessReportOf(failing);
  ASSERT_FALSE(expected.empty());
  testing::internal::CaptureStdout();
  const int status = Run(failing, {Once([&](DesktopLoop&) { PushText(" "); })});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(DesktopHost, AReportStandardOutputCannotTakeStaysInTheWindowAlone) {
  const auto failing = [](console::Console& console) { console.Fail(pc::DosError::kOutOfMemory); };
  const ReportSeen expected = HeadlessReport(failing);
  // A pipe whose reader has gone, and no standard output at all.
  for (bool brokenPipe : {true, false}) {
    SCOPED_TRACE(brokenPipe);
    const int saved = dup(STDOUT_FILENO);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    if (brokenPipe) {
      dup2(ends[1], STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    close(ends[1]);
    bool shown = false;
    const int status = Run(failing, {Once([&](DesktopLoop& loop) {
                             shown = loop.frame() == TextFrame(loop, expected.screen);
                             PushText(" ");
                           })});
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shown) << "the report and its key wait are not what the window shows";
  }
}

// The farewell stays its time unless a key or the close button comes first, and one that comes
// late ends it only then.
TEST_F(DesktopHost, TheLastScreenStaysItsTimeOrUntilAKeyOrTheCloseButton) {
  enum class Ending { kKey, kClose, kTime };
  constexpr auto kLate = 400ms;
  for (Ending ending : {Ending::kKey, Ending::kClose, Ending::kTime}) {
    SCOPED_TRACE(static_cast<int>(ending));
    host::DesktopHostOptions options;
    options.dos = &dos_;
    // The farewell's own time, or long enough that only the key or the close ends it.
    if (ending != Ending::kTime) options.loop.lastScreenHeld = 60s;
    constexpr std::string_view kBanner = "-=<QPL1>=-";
    std::vector<pc::TextCell> banner(pc::kTextColumns * pc::kTextRows,
                                     pc::TextCell{' ', pc::attribute::Make(7, 0)});
    for (size_t i = 0; i < kBanner.size(); ++i) {
      banner[i] = {static_cast<uint8_t>(kBanner[i]), pc::attribute::Make(14, 0)};
    }
    bool held = false;
    std::chrono::steady_clock::time_point shownAt;
    std::thread late;
    const int status = Run(
        [&](console::Console& console) {
          console.SetColor(14, 0);
          console.PrintText(kBanner, true);
          console.EndProgram();
        },
        {[&](DesktopLoop& loop) {
          held = loop.frame() == TextFrame(loop, banner);
          shownAt = std::chrono::steady_clock::now();
          if (ending != Ending::kTime) {
            late = std::thread([ending, kLate] {
              std::this_thread::sleep_for(kLate);
              if (ending == Ending::kKey) PushKey(SDL_SCANCODE_LSHIFT);
              if (ending == Ending::kClose) PushEvent(SDL_QUIT);
            });
          }
          return false;  // the hold ends the run, not the harness
        }},
        std::move(options));
    const auto heldFor = std::chrono::steady_clock::now() - shownAt;
    if (late.joinable()) late.join();
    EXPECT_EQ(status, 0) << "the program had ended";
    EXPECT_TRUE(held);
    if (ending == Ending::kTime) {
      // Its two seconds count from before the first frame, which a slow build takes a while to
      // draw.
      EXPECT_GE(heldFor, 1500ms);
      EXPECT_LT(heldFor, 4s);
    } else {
      EXPECT_GE(heldFor, kLate);
      EXPECT_LT(heldFor, 30s);
    }
  }
}

// The window point over pixel (x, y) of a mode `width` x `height`.
SDL_Point OverPixel(const DesktopLoop& loop, int x, int y, int width, int height) {
  const SDL_Rect picture = loop.window().PictureInWindow();
  return {picture.x + static_cast<int>((x + 0.5) * picture.w / width),
          picture.y + static_cast<int>((y + 0.5) * picture.h / height)};
}

// The driver knows the pointer from its first motion on, in any mode, so the saver ends only when
// the pointer leaves its cell; a new window size or full screen moves no pointer.
TEST_F(DesktopHost, TheSaverEndsWhenThePointerLeavesItsCellNotWhenTheWindowChanges) {
  enum class Change { kTwoPixels, kNewSize, kFullScreen, kOutOfTheCell };
  constexpr int kPassesAfter = 8;  // passes the saver gets after the change to end by itself
  for (Change change :
       {Change::kTwoPixels, Change::kNewSize, Change::kFullScreen, Change::kOutOfTheCell}) {
    SCOPED_TRACE(static_cast<int>(change));
    host::ScriptedRandom circles({0.25f, 0.1f, 0.7f, 0.35f, 0.9f, 0.55f, 0.2f, 0.8f, 0.45f});
    bool keyPushed = false;
    bool endedByKey = false;
    SDL_Point pointer{};
    int passes = 0;
    SDL_Point windowBefore{};
    const int status = Run(
        [&](console::Console& console) {
          while (console.ReadKey() != "s") {
          }
          shell::ScreenSaver(console);
          endedByKey = keyPushed;
        },
        {Once([&](DesktopLoop& loop) {
           // In the text mode, before the saver: over the middle of cell 14, 14 of 640 x 350.
           pointer = OverPixel(loop, 104, 104, 640, 350);
           PushMotion(pointer.x, pointer.y);
           PushText("s");
         }),
         [&](DesktopLoop& loop) {
           if (SDL_ShowCursor(SDL_QUERY) != SDL_DISABLE || ++passes < 3) return false;
           SDL_Window* window = loop.window().sdlWindow();
           SDL_GetWindowPosition(window, &windowBefore.x, &windowBefore.y);
           switch (change) {
             case Change::kTwoPixels:
               PushMotion(pointer.x + 2, pointer.y + 1);
               break;
             case Change::kNewSize:
               SDL_SetWindowSize(window, 1000, 700);
               PushMotion(pointer.x, pointer.y);  // still where it was
               break;
             case Change::kFullScreen:
               PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
               break;
             case Change::kOutOfTheCell:
               PushMotion(pointer.x + 30, pointer.y);
               break;
           }
           return true;
         },
         [&](DesktopLoop& loop) {
           if (change == Change::kFullScreen && passes++ == 3) {
             // The same desktop point, in the coordinates of the window grown to full screen.
             SDL_Point windowAfter{};
             SDL_GetWindowPosition(loop.window().sdlWindow(), &windowAfter.x, &windowAfter.y);
             PushMotion(pointer.x + windowBefore.x - windowAfter.x,
                        pointer.y + windowBefore.y - windowAfter.y);
             return false;
           }
           if (++passes < 3 + kPassesAfter) return false;
           keyPushed = true;
           PushText(" ");
           return true;
         }},
        &circles);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(endedByKey, change != Change::kOutOfTheCell);
  }
}

// The driver's point is the middle of the window pixel the pointer is on, not its top-left
// corner: at 900 window pixels across the driver's 640, window pixels 18 and 28 have their middle
// in the driver's pixels 13 and 20, where the cells (rounded, counted from 1) turn to 3 and 4,
// and their corners in the pixels before.
TEST_F(DesktopHost, ThePointersCellIsTheOneUnderTheMiddleOfItsPixel) {
  struct Case {
    int x;
    int16_t column;
  };
  for (const Case c : {Case{17, 2}, Case{18, 3}, Case{27, 3}, Case{28, 4}}) {
    SCOPED_TRACE(c.x);
    int16_t row = 0;
    int16_t column = 0;
    host::DesktopHostOptions options;
    options.dos = &dos_;
    options.loop.lastScreenHeld = 0ms;
    const int status = Run(
        [&](console::Console& console) {
          while (console.ReadKey() != "a") {
          }
          console::GetMouseCell(console, row, column, 1);
          console.EndProgram();
        },
        {Once([&](DesktopLoop& loop) {
          SDL_SetWindowSize(loop.window().sdlWindow(), 900, 675);
          ASSERT_EQ(loop.window().PictureInWindow().w, 900);
          PushMotion(c.x, 60);  // the driver's pixel 17 down: row 3
          PushText("a");
        })},
        std::move(options));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, 3);
  }
}

}  // namespace
