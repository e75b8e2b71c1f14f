#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/common/companion_directory.h"
#include "shell/main_menu.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/screen_fixture.h"

namespace {

using host::DesktopLoop;
using pc::attribute::Make;
using screen_fixture::ScopedEnvironment;
using screen_fixture::TempDirectory;
using namespace std::chrono_literals;

// Commands run for real, through /bin/sh, on a terminal of their own in the window.
class WindowCommands : public desktop_fixture::DesktopHostTest {
 protected:
  int RunWithCommands(const std::function<void(console::Console&)>& program,
                      std::vector<Step> steps) {
    host::DesktopHostOptions options;
    options.workingDirectory = directory_.path().string();
    options.loop.lastScreenHeld = 0ms;
    return Run(program, std::move(steps), std::move(options));
  }

  // The text of a row of the child's terminal, without the blanks at its end.
  static std::string ChildRow(const DesktopLoop& loop, int row) {
    std::string text;
    for (int column = 0; column < pc::kTextColumns; ++column) {
      const auto index = static_cast<size_t>((row - 1) * pc::kTextColumns + column);
      text.push_back(static_cast<char>(loop.childCells()[index].character));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // A step done once the child's terminal shows `text` on `row`.
  static Step WhenChildRowIs(int row, std::string text, std::function<void(DesktopLoop&)> then) {
    return [=](DesktopLoop& loop) {
      if (!loop.ShowingChild() || ChildRow(loop, row) != text) return false;
      then(loop);
      return true;
    };
  }

  TempDirectory directory_;
  ScopedEnvironment comspec_{"COMSPEC", "/bin/sh"};
};

// The program's own screen, to see that it comes back.
void PrintAndRun(console::Console& console, std::string_view line) {
  console.SetColor(14, 1);
  console.PrintText("The program's screen", false);
  console.RunCommand(line);
  while (console.ReadKey() != "z") {
  }
}

TEST_F(WindowCommands, AChildsCellsAreDrawnInThePcFontWithItsCursorAndTheScreenComesBack) {
  bool programScreenBack = false;
  bool childSeen = false;
  const int status = RunWithCommands(
      [&](console::Console& console) {
        PrintAndRun(console,
                    "printf '\\033[33mBrown\\033[0m \\342\\224\\200 '; read line; "
                    "echo \"[$line]\"; read more");
      },
      {WhenChildRowIs(1, "Brown \xC4",
                      [&](DesktopLoop& loop) {
                        childSeen = true;
                        // ESC[33m is the PC's brown; U+2500 its line-drawing code C4.
                        EXPECT_EQ(loop.childCells()[0], (pc::TextCell{'B', Make(6, 0)}));
                        EXPECT_EQ(loop.childCells()[6], (pc::TextCell{0xC4, Make(7, 0)}));
                        EXPECT_EQ(loop.childCursor(), (pc::CellPosition{.row = 1, .column = 9}));
                        // The frame is the renderer's text screen of those cells, the cursor as
                        // the VGA's underline in whichever phase of its blink.
                        pc::IndexedFrame shown;
                        pc::IndexedFrame hidden;
                        loop.renderer().RenderText(
                            loop.childCells(), {.blink = {}, .cursor = loop.childCursor()}, shown);
                        loop.renderer().RenderText(loop.childCells(), {}, hidden);
                        EXPECT_NE(shown, hidden);
                        EXPECT_TRUE(loop.frame() == shown || loop.frame() == hidden);
                        PushText("hé");
                        PushKey(SDL_SCANCODE_RETURN);
                      }),
       WhenChildRowIs(2, "[h\x82]",
                      [&](DesktopLoop&) {
                        // Typed text reaches the child as UTF-8, Enter as a carriage return.
                        PushKey(SDL_SCANCODE_KP_ENTER);
                      }),
       [&](DesktopLoop& loop) {
         if (loop.RunningChild()) return false;
         programScreenBack = true;
         EXPECT_EQ(loop.frame(), desktop_fixture::TextFrame(loop, [] {
                     std::vector<pc::TextCell> cells(pc::kTextColumns * pc::kTextRows,
                                                     pc::TextCell{' ', Make(7, 0)});
                     const std::string_view text = "The program's screen";
                     for (size_t i = 0; i < text.size(); ++i) {
                       cells[i] = {static_cast<uint8_t>(text[i]), Make(14, 1)};
                     }
                     return cells;
                   }()));
         PushText("z");
         return true;
       }});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(childSeen);
  EXPECT_TRUE(programScreenBack);
}

// A terminal program's pictures in quadrants (the saver of qpl1 run in the session, say) show as
// their shapes, not as the '?' of a character the code page lacks.
TEST_F(WindowCommands, AChildsQuadrantsShowAsTheirShapes) {
  bool seen = false;
  const int status = RunWithCommands(
      [&](console::Console& console) {
        // A, then the quadrants lower left and upper right, a red lower right three, B.
        PrintAndRun(console,
                    "printf 'A\342\226\226\342\226\235\033[31m\342\226\237\033[0mB'; "
                    "read line");
      },
      {WhenChildRowIs(1, "A   B",
                      [&](DesktopLoop& loop) {
                        seen = true;
                        const pc::IndexedFrame& frame = loop.frame();
                        const auto at = [&](int cell, int x, int y) {
                          return frame.At(cell * 9 + x, y);
                        };
                        EXPECT_EQ(at(1, 1, 12), 7);  // ▖ lit below on the left
                        EXPECT_EQ(at(1, 6, 12), 0);
                        EXPECT_EQ(at(1, 1, 3), 0);
                        EXPECT_EQ(at(2, 8, 3), 7);  // ▝ up to the ninth column
                        EXPECT_EQ(at(2, 1, 3), 0);
                        EXPECT_EQ(at(3, 1, 2), 0);  // ▟ in ANSI red, the PC's colour 4
                        EXPECT_EQ(at(3, 6, 2), 4);
                        EXPECT_EQ(at(3, 1, 12), 4);
                        PushKey(SDL_SCANCODE_RETURN);
                      }),
       [&](DesktopLoop& loop) {
         if (loop.RunningChild()) return false;
         PushText("z");
         return true;
       }});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(seen);
}

TEST_F(WindowCommands, KeysReachTheChildAsAnXtermSendsThem) {
  const int status = RunWithCommands(
      [&](console::Console& console) {
        PrintAndRun(
            console,
            "stty -icanon -echo min 1; echo ready; head -c 17 | od -An -tx1 -w32 | tr -s ' ';"
            " read more");
      },
      {WhenChildRowIs(1, "ready",
                      [&](DesktopLoop&) {
                        PushKey(SDL_SCANCODE_UP);                 // 1b 5b 41
                        PushKey(SDL_SCANCODE_RIGHT, KMOD_LCTRL);  // 1b 5b 31 3b 35 43
                        PushKey(SDL_SCANCODE_A, KMOD_LCTRL);      // 01
                        PushKey(SDL_SCANCODE_X, KMOD_LALT);       // 1b 78, SDL's "x" dropped
                        PushText("x");
                        PushKey(SDL_SCANCODE_Q, KMOD_RALT);  // AltGr's @ is typed: 40
                        PushText("@");
                        PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen, not the child's
                        PushKey(SDL_SCANCODE_BACKSPACE);          // 7f
                        PushKey(SDL_SCANCODE_TAB, KMOD_LSHIFT);   // 1b 5b 5a
                      }),
       WhenChildRowIs(2, " 1b 5b 41 1b 5b 31 3b 35 43 01 1b 78 40 7f 1b 5b 5a",
                      [&](DesktopLoop&) { PushKey(SDL_SCANCODE_RETURN); }),
       [&](DesktopLoop& loop) {
         if (loop.RunningChild()) return false;
         PushText("z");
         return true;
       }});
  EXPECT_EQ(status, 0);
}

TEST_F(WindowCommands, KeysThatCameBeforeTheCommandAreNotTypedIntoIt) {
  // The first of the child's rows that `matches`, empty while none does.
  auto rowWhere = [](const DesktopLoop& loop,
                     const std::function<bool(const std::string&)>& matches) {
    for (int row = 1; loop.ShowingChild() && row <= pc::kTextRows; ++row) {
      if (std::string text = ChildRow(loop, row); matches(text)) return text;
    }
    return std::string();
  };
  std::string lineRead;
  const int status = RunWithCommands(
      [&](console::Console& console) {
        while (console.ReadKey() != "r") {
        }
        // The rest of a fast typist's or a tool's keys, come while the program acted on "r".
        PushText("ahead");
        PushKey(SDL_SCANCODE_RETURN);
        PrintAndRun(console, "echo ready; read line; echo \"[$line]\"; read more");
      },
      {Once([](DesktopLoop&) { PushText("r"); }),
       [&](DesktopLoop& loop) {
         if (rowWhere(loop, [](const std::string& row) { return row == "ready"; }).empty()) {
           return false;
         }
         PushText("fresh");
         PushKey(SDL_SCANCODE_RETURN);
         return true;
       },
       [&](DesktopLoop& loop) {
         lineRead = rowWhere(loop, [](const std::string& row) { return row.starts_with("["); });
         if (lineRead.empty()) return false;
         PushKey(SDL_SCANCODE_RETURN);
         return true;
       },
       [&](DesktopLoop& loop) {
         if (loop.RunningChild()) return false;
         PushText("z");
         return true;
       }});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lineRead, "[fresh]");
}

// A tool typing into the menu, a key every 10 ms: `r`, then what would be a command line once the
// session's prompt is there. The keys on the heels of `r` are a burst, dropped until it ends.
TEST_F(WindowCommands, ABurstOfKeysThatStartsTheSessionTypesNothingIntoIt) {
  ScopedEnvironment prompt("PS1", "session> ");
  std::thread typist;
  const int status = RunWithCommands(
      [&](console::Console& console) {
        while (console.ReadKey() != "r") {
        }
        console.RunCommand("");
        while (console.ReadKey() != "z") {
        }
      },
      {Once([&](DesktopLoop&) {
         PushText("r");
         typist = std::thread([] {
           const std::string rest = std::string(60, ' ') + "touch BURST_RAN";
           for (const char character : rest) {
             std::this_thread::sleep_for(10ms);
             const char text[2] = {character, '\0'};
             PushText(text);
           }
           std::this_thread::sleep_for(10ms);
           PushKey(SDL_SCANCODE_RETURN);
         });
       }),
       // The prompt, and whatever of the burst reached it.
       [&](DesktopLoop& loop) {
         if (!loop.ShowingChild() || !ChildRow(loop, 1).starts_with("session>")) return false;
         typist.join();
         PushText("exit");
         PushKey(SDL_SCANCODE_RETURN);
         return true;
       },
       [&](DesktopLoop& loop) {
         if (loop.RunningChild()) return false;
         PushText("z");
         return true;
       }});
  if (typist.joinable()) typist.join();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "BURST_RAN"))
      << "the rest of the burst ran as a command";
}

TEST_F(WindowCommands, ASilentCommandLeavesTheProgramsScreenAsItWas) {
  uint64_t framesBefore = 0;
  const int status = RunWithCommands(
      [&](console::Console& console) {
        console.PrintText("Menu", false);
        console.RunCommand("true");
        while (console.ReadKey() != "z") {
        }
      },
      {[&](DesktopLoop& loop) {
        if (loop.RunningChild()) return false;
        framesBefore = loop.framesShown();
        PushText("z");
        return true;
      }});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(framesBefore, 1u) << "only the screen before the command was drawn";
}

TEST_F(WindowCommands, TheSessionRunsInTheWindowUntilExit) {
  ScopedEnvironment prompt("PS1", "session> ");
  const int status = RunWithCommands([&](console::Console& console) { PrintAndRun(console, ""); },
                                     {WhenChildRowIs(1, "session>",
                                                     [&](DesktopLoop&) {
                                                       PushText("echo $TERM $COLORTERM $((6*7))");
                                                       PushKey(SDL_SCANCODE_RETURN);
                                                     }),
                                      WhenChildRowIs(2, "xterm-256color truecolor 42",
                                                     [&](DesktopLoop&) {
                                                       PushText("exit");
                                                       PushKey(SDL_SCANCODE_RETURN);
                                                     }),
                                      [&](DesktopLoop& loop) {
                                        if (loop.RunningChild()) return false;
                                        PushText("z");
                                        return true;
                                      }});
  EXPECT_EQ(status, 0);
}

TEST_F(WindowCommands, TheHelpPageOpensInTheReaderAndEscBringsTheMenuBack) {
  std::filesystem::copy(QPL1_SOURCE_DIR "/issue1", directory_.path(),
                        std::filesystem::copy_options::recursive);
  host::DesktopHostOptions options;
  options.workingDirectory = directory_.path().string();
  options.companionDirectory = host::CompanionDirectory();
  ASSERT_FALSE(options.companionDirectory.empty()) << "build the companions beside bin/";
  pc::IndexedFrame menu;
  std::string readerTop;
  const int status = Run([](console::Console& console) { shell::RunMainMenu(console); },
                         {[&](DesktopLoop& loop) {
                            if (loop.RunningChild()) return false;
                            menu = loop.frame();
                            PushText("h");
                            return true;
                          },
                          [&](DesktopLoop& loop) {
                            if (!loop.ShowingChild() || ChildRow(loop, 25).empty()) return false;
                            readerTop = ChildRow(loop, 1);
                            PushKey(SDL_SCANCODE_ESCAPE);
                            return true;
                          },
                          [&](DesktopLoop& loop) {
                            if (loop.RunningChild()) return false;
                            EXPECT_EQ(loop.frame(), menu) << "the menu, drawn afresh";
                            return true;
                          }},
                         std::move(options));
  EXPECT_EQ(status, 129) << "closed at the end";
  EXPECT_TRUE(readerTop.starts_with(" Quillmoor Playletter - Issue 1")) << readerTop;
  EXPECT_TRUE(readerTop.ends_with("How to Use Quillmoor Playletter")) << readerTop;
  EXPECT_TRUE(directory_.Read("browse.com")) << "renread made the reader ready at the start";
}

bool ProcessGoneSoon(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (kill(pid, 0) == 0) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    if (line.find(") Z") != std::string::npos) return true;  // only a zombie is left
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10'000);
  }
  return true;
}

TEST_F(WindowCommands, ClosingTheWindowDuringACommandEndsTheProgramAndTheCommand) {
  const int status = RunWithCommands(
      [&](console::Console& console) {
        PrintAndRun(console, "echo $$ > pid; echo started; exec sleep 30");
      },
      // The window is closed at the next idle.
      {WhenChildRowIs(1, "started", [](DesktopLoop&) {})});
  EXPECT_EQ(status, 129) << "as a hang-up does";
  const std::optional<std::string> pid = directory_.Read("pid");
  ASSERT_TRUE(pid.has_value());
  EXPECT_TRUE(ProcessGoneSoon(static_cast<pid_t>(std::stoi(*pid))));
}

// The session's jobs run in process groups of their own; closing the window ends them too, one
// that ignores the hang-up and one left in the background alike.
TEST_F(WindowCommands, ClosingTheWindowEndsEveryJobOfTheSession) {
  ScopedEnvironment prompt("PS1", "session> ");
  const int status = RunWithCommands(
      [&](console::Console& console) { PrintAndRun(console, ""); },
      {WhenChildRowIs(1, "session>",
                      [&](DesktopLoop&) {
                        // SDL's text events hold 31 bytes at most.
                        for (const char* part :
                             {"sleep 30 & echo $! > background", "; sh -c 'trap \"\" HUP; ",
                              "echo $$ > deaf; echo started; ", "exec sleep 30'"}) {
                          PushText(part);
                        }
                        PushKey(SDL_SCANCODE_RETURN);
                      }),
       // The window is closed at the first idle after the job has started.
       [](DesktopLoop& loop) {
         for (int row = 2; loop.ShowingChild() && row <= pc::kTextRows; ++row) {
           if (ChildRow(loop, row) == "started") return true;
         }
         return false;
       }});
  EXPECT_EQ(status, 129);
  for (const char* file : {"background", "deaf"}) {
    SCOPED_TRACE(file);
    const std::optional<std::string> pid = directory_.Read(file);
    ASSERT_TRUE(pid.has_value());
    const auto job = static_cast<pid_t>(std::stoi(*pid));
    EXPECT_TRUE(ProcessGoneSoon(job));
    kill(job, SIGKILL);  // not left behind by a failing run
  }
}

}  // namespace
