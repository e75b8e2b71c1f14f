/*
 * Feeds terminal answers to the code that asks a terminal what it can do, and checks what that
 * code concludes. One group passes bytes straight to ReadReplies, which fills a TerminalReplies
 * with raw parameter strings, and then hands that struct to the functions that interpret it. The
 * TerminalAnswering tests instead run QueryTerminal over a socket pair, with a thread playing the
 * terminal. Both rest on the same rule: the device attributes are asked for last, so their answer,
 * the fence, means that no earlier question is still open.
 */
#include "hosts/terminal/terminal_query.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <thread>

#include <optional>
#include <string>
#include <string_view>

namespace host {
namespace {

TEST(ReadRepliesTest, TakesBothRepliesAndStopsAtTheDeviceAttributes) {
  struct Case {
    const char* what;
    std::string_view bytes;
    // What ReadReplies returns: true once a whole device attributes reply has been read, false
    // while more bytes may follow.
    bool fenced;
    // "0" and nullopt differ: "0" is a terminal that knows the protocol with no flags set, nullopt
    // one that never answered.
    std::optional<std::string> flags;
    std::optional<std::string> attributes;
  };
  // In the case with typed keys, the a, the cursor key, the b and the last c are passed over,
  // which leaves flags "1" and attributes "64;4".
  const Case cases[] = {
      {"kitty's protocol", "\x1b[?0u\x1b[?62;22c", true, "0", "62;22"},
      {"no kitty protocol, sixels", "\x1b[?62;4;22c", true, std::nullopt, "62;4;22"},
      {"keys typed around them", "a\x1b[A\x1b[?1ub\x1b[?64;4cc", true, "1", "64;4"},
      {"the fence still to come", "\x1b[?1u\x1b[?6", false, "1", std::nullopt},
      {"secondary attributes are not the fence", "\x1b[>1;4000;0c", false, std::nullopt,
       std::nullopt},
      {"nothing yet", "", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // New for every case, so that a field filled by one case cannot satisfy the next.
    TerminalReplies replies;
    EXPECT_EQ(ReadReplies(c.bytes, replies), c.fenced) << c.what;
    EXPECT_EQ(replies.keyboardFlags, c.flags) << c.what;
    EXPECT_EQ(replies.deviceAttributes, c.attributes) << c.what;
  }
}

// xterm as a VT340 answers every query but kitty's; the cell size comes before the fence.
TEST(ReadRepliesTest, TakesTheCellSizeBeforeTheDeviceAttributes) {
  TerminalReplies replies;
  EXPECT_TRUE(ReadReplies("\x1b[6;20;9t\x1b[?63;1;2;4;6;9;15;16;22;28c", replies));
  // Kept as sent, with the leading 6 that names the report; ReportedCellSize takes the numbers
  // apart later.
  EXPECT_EQ(replies.cellSize, "6;20;9");
  EXPECT_EQ(replies.keyboardFlags, std::nullopt);
  // Other window reports and a private `t` are not the cell size.
  TerminalReplies others;
  // The first report begins with 4 instead of 6, and the second has the private marker `?`. Both
  // are skipped without hiding the fence behind them.
  EXPECT_TRUE(ReadReplies("\x1b[4;400;720t\x1b[?6;20;9t\x1b[?62c", others));
  EXPECT_EQ(others.cellSize, std::nullopt);
}

TEST(TerminalRepliesTest, SixelsAreAttributeFourWhereverItIsListed) {
  struct Case {
    const char* what;
    std::optional<std::string> attributes;
    bool sixels;
  };
  // Parameters have to be compared whole: the VT420's list begins with 64 and the next case holds
  // 14 and 44, so a search for the digit 4 would find sixels in both.
  const Case cases[] = {
      {"xterm as a VT340", "63;1;2;4;6;9;15;16;22;28", true},
      {"the tenth of ten", "64;1;2;6;9;15;16;17;18;4", true},
      {"xterm as a VT420", "64;1;2;6;9;15;16;17;18;21;22;28", false},
      {"14 and 44 are not 4", "62;14;44", false},
      {"no answer", std::nullopt, false},
  };
  for (const Case& c : cases) {
    TerminalReplies replies;
    replies.deviceAttributes = c.attributes;
    EXPECT_EQ(DrawsSixels(replies), c.sixels) << c.what;
  }
}

// What the colour questions' answers show, as real terminals gave them and as they may come.
TEST(ReadRepliesTest, ColourAnswersShowTheDepthTheTerminalDraws) {
  constexpr std::string_view kFence = "\x1b[?62;22c";
  struct Case {
    const char* what;
    std::string answers;
    std::optional<ColorDepth> shown;
  };
  // An echo counts as true colour just when it returns the very colour 1, 2, 3, so 1;2;4 shows
  // nothing. An answer for palette entry 130 shows 256 colours, and true colour wins where both
  // came, as in the first case.
  const Case cases[] = {
      {"xterm: DECRQSS with a colon and an empty colour space",
       "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\", ColorDepth::kTrueColor},
      {"kitty: DECRQSS with colons, no colour space, after two unknown names",
       "\x1bP0+r524742\x1b\\\x1bP0+r5463\x1b\\\x1bP1$r38:2:1:2:3m\x1b\\", ColorDepth::kTrueColor},
      {"DECRQSS with semicolons", "\x1bP1$r0;38;2;1;2;3m\x1b\\", ColorDepth::kTrueColor},
      {"XTGETTCAP knows RGB", "\x1bP1+r524742=382F382F38\x1b\\", ColorDepth::kTrueColor},
      {"XTGETTCAP knows Tc, in small hex", "\x1bP1+r5463\x1b\\", ColorDepth::kTrueColor},
      // `0 + r` is a name the terminal lacks: only the palette's entry tells here.
      {"XTGETTCAP knows neither name, the palette told",
       "\x1bP0+r524742\x1b\\\x1bP0+r5463\x1b\\\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\",
       ColorDepth::kAnsi256},
      {"XTGETTCAP knows neither name, nothing else told", "\x1bP0+r524742\x1b\\\x1bP0+r5463\x1b\\",
       std::nullopt},
      {"mlterm: the palette's nearest entry echoed, entry 130 told with BEL",
       "\x1bP1$r0;38;5;16m\x1b\\\x1b]4;130;rgb:afaf/5f5f/0000\a", ColorDepth::kAnsi256},
      {"another colour echoed", "\x1bP1$r0;38;2;1;2;4m\x1b\\", std::nullopt},
      {"bold, faint and italic: 38 not understood", "\x1bP1$r0;1;2;3m\x1b\\", std::nullopt},
      {"an invalid DECRQSS", "\x1bP0$r\x1b\\", std::nullopt},
      {"another palette entry", "\x1b]4;13;rgb:ffff/5555/ffff\x1b\\", std::nullopt},
      {"a string cancelled by CAN", "\x1bP1+r524742\x18", std::nullopt},
      {"tmux: only the device attributes", "", std::nullopt},
  };
  for (const Case& c : cases) {
    TerminalReplies replies;
    // The fence follows every answer, so this also checks that ST, BEL and CAN each end a string;
    // a string left open would swallow the fence.
    EXPECT_TRUE(ReadReplies(c.answers + std::string(kFence), replies)) << c.what;
    EXPECT_EQ(replies.deviceAttributes, "62;22") << c.what;
    EXPECT_EQ(ShownColorDepth(replies), c.shown) << c.what;
  }
}

// The terminal on one end of a socket pair, answering as the test says.
class TerminalAnswering : public ::testing::Test {
 protected:
  // QueryTerminal gets ends_[0] and the pretended terminal holds ends_[1]. A stream socket carries
  // both directions, as a terminal's descriptor does.
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }

  // The questions asked, once the program has asked them all.
  std::string Questions() {
    std::string asked;
    std::array<char, 512> bytes;
    // One read may bring part of a question or several, so the bytes are gathered until the device
    // attributes question ends them. It must stay the last one asked, or this read blocks.
    while (!asked.ends_with("\x1b[c")) {
      const ssize_t count = read(ends_[1], bytes.data(), bytes.size());
      if (count <= 0) break;
      asked.append(bytes.data(), static_cast<size_t>(count));
    }
    return asked;
  }

  TerminalReplies Ask(std::string_view answers, TerminalQuestions questions) {
    std::string asked;
    // The terminal needs its own thread because QueryTerminal asks and waits for the answers in a
    // single call.
    std::thread terminal([&] {
      asked = Questions();
      (void)!write(ends_[1], answers.data(), answers.size());
    });
    TerminalReplies replies = QueryTerminal(ends_[0], std::chrono::milliseconds(100), questions);
    // The thread writes `asked`, so it must have finished before the string is copied.
    terminal.join();
    asked_ = asked;
    return replies;
  }

  // If socketpair fails, TearDown still runs, and closing -1 merely returns an error.
  int ends_[2] = {-1, -1};
  std::string asked_;
};

// XTSMGRAPHICS's answers, the current and the largest sixel image, each way the smaller; xterm's
// default where none came; a failed answer counts as none.
TEST(ReadRepliesTest, SixelSizesAreTheSmallerOfTheAnswers) {
  const struct {
    const char* what;
    std::string answers;
    host::PixelSize most;
  } cases[] = {
      {"xterm as a VT340 in a big window", "\x1b[?2;0;1205;904S\x1b[?2;0;1000;1000S", {1000, 904}},
      {"a window smaller both ways", "\x1b[?2;0;640;480S\x1b[?2;0;1000;1000S", {640, 480}},
      {"no answer", "", {1000, 1000}},
      {"failed answers", "\x1b[?2;3;0S\x1b[?2;1;0S", {1000, 1000}},
      {"another item's answer", "\x1b[?1;0;256S", {1000, 1000}},
  };
  for (const auto& c : cases) {
    TerminalReplies replies;
    EXPECT_TRUE(ReadReplies(c.answers + "\x1b[?63;4c", replies)) << c.what;
    EXPECT_EQ(host::MostSixelPixels(replies.sixelSizes), c.most) << c.what;
  }
}

TEST_F(TerminalAnswering, TheColourQuestionsComeBeforeTheFenceOnlyWhenWanted) {
  Ask("\x1b[?62c", {});
  EXPECT_EQ(asked_, "\x1b[?u\x1b[16t\x1b[c");
  Ask("\x1b[?62c", {.colors = true, .sixelSizes = true});
  EXPECT_TRUE(asked_.starts_with("\x1b[?u\x1b[16t\x1b[?2;1;0S\x1b[?2;4;0S\x1bP+q")) << asked_;
  const TerminalReplies replies = Ask("\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?62c", {.colors = true});
  EXPECT_NE(asked_.find("\x1bP$qm\x1b\\"), std::string::npos) << asked_;
  EXPECT_NE(asked_.find("\x1b]4;130;?\x1b\\"), std::string::npos) << asked_;
  // The colour set for the DECRQSS question is reset before the palette is asked about, so the
  // program's later output does not inherit it.
  EXPECT_TRUE(asked_.ends_with("\x1b[0m\x1b]4;130;?\x1b\\\x1b[c")) << "colours left set";
  EXPECT_EQ(ShownColorDepth(replies), ColorDepth::kTrueColor);
  EXPECT_TRUE(replies.cutShort.empty());
}

// What came before the wait ended is kept from the answer it cut, so the input decoder finishes
// reading it instead of typing its rest; keys typed before it are dropped.
TEST_F(TerminalAnswering, TheAnswerTheWaitCutIsKeptFromItsStart) {
  const struct {
    std::string_view sent;
    std::string_view kept;
  } cases[] = {
      {"ab\x1b", "\x1b"},
      {"\x1b[6;20;9t\x1b[?6", "\x1b[?6"},
      {"\x1b]4;130;rgb:af", "\x1b]4;130;rgb:af"},
      {"\x1bP1$r0;38:2::1:2:3m\x1b", "\x1bP1$r0;38:2::1:2:3m\x1b"},
      {"\x1bP1$r0m\x1b\\x", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The cases share one socket pair, so each call has to read all that was sent, or the rest
    // would turn up in the next case.
    const TerminalReplies replies = Ask(c.sent, {.colors = true});
    EXPECT_EQ(replies.deviceAttributes, std::nullopt);
    EXPECT_EQ(replies.cutShort, c.kept) << c.sent;
  }
}

TerminalReplies CellSizeReply(const char* parameters) {
  TerminalReplies replies;
  replies.cellSize = parameters;
  return replies;
}

// A cell of 1 to 256 pixels each way, as a display's can be; anything else is no cell size.
TEST(TerminalRepliesTest, TheCellSizeIsWidthAndHeightOfOneTo256Pixels) {
  // The report gives the height before the width: 6;20;9 is 9 wide and 20 high.
  const std::optional<CellPixels> size = ReportedCellSize(CellSizeReply("6;20;9"));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 9);
  EXPECT_EQ(size->height, 20);
  const std::optional<CellPixels> largest = ReportedCellSize(CellSizeReply("6;256;256"));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->width, 256);
  // 257 is tried each way, just past the limit. 99999999999 does not fit in 32 bits, so it has to
  // be rejected, not wrapped into range.
  for (const char* told : {"6;0;0", "6;20", "6;20;x", "6;-1;9", "6;257;9", "6;20;257",
                           "6;65535;65535", "6;2147483647;2147483647", "6;99999999999;9"}) {
    EXPECT_EQ(ReportedCellSize(CellSizeReply(told)), std::nullopt) << told;
  }
  EXPECT_EQ(ReportedCellSize({}), std::nullopt);
}

}  // namespace
}  // namespace host
