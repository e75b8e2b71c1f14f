#include "hosts/terminal/terminal_query.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace host {
namespace {

TEST(ReadRepliesTest, TakesBothRepliesAndStopsAtTheDeviceAttributes) {
  struct Case {
    const char* what;
    std::string_view bytes;
    bool fenced;
    std::optional<std::string> flags;
    std::optional<std::string> attributes;
  };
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
    TerminalReplies replies;
    EXPECT_EQ(ReadReplies(c.bytes, replies), c.fenced) << c.what;
    EXPECT_EQ(replies.keyboardFlags, c.flags) << c.what;
    EXPECT_EQ(replies.deviceAttributes, c.attributes) << c.what;
  }
}

using std::chrono::milliseconds;

TEST(GraphicsAnswers, SixelsAreAttributeFourAndTheCellSizeComesWithIt) {
  struct Case {
    const char* name;
    std::string input;
    bool answered, sixels;
    int cellWidth, cellHeight;
    std::string otherInput;
  };
  for (const Case& c : {
           Case{"xterm as a VT340", "\x1b[6;20;9t\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, 9,
                20, ""},
           Case{"xterm as a VT420, no cell size", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true,
                false, 0, 0, ""},
           Case{"attribute 4 alone", "\x1b[?62;4c", true, true, 0, 0, ""},
           Case{"14 is not 4", "\x1b[?62;14;44c", true, false, 0, 0, ""},
           Case{"keys typed meanwhile stay input", "a\x1b[A\x1b[?62;4cb", true, true, 0, 0,
                "a\x1b[Ab"},
           Case{"no answer yet", "\x1b[6;16;8t\x1b[?6", false, false, 8, 16, "\x1b[?6"},
       }) {
    SCOPED_TRACE(c.name);
    const host::GraphicsAnswers answers = host::ReadGraphicsAnswers(c.input);
    EXPECT_EQ(answers.answered, c.answered);
    EXPECT_EQ(answers.sixels, c.sixels);
    EXPECT_EQ(answers.cellWidthPixels, c.cellWidth);
    EXPECT_EQ(answers.cellHeightPixels, c.cellHeight);
    EXPECT_EQ(answers.otherInput, c.otherInput);
  }
}

class GraphicsQuestions : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  // What the program asked, as the terminal read it.
  std::string ReadQuestions() {
    std::string asked;
    char bytes[64];
    while (asked.size() < host::kGraphicsQuestions.size()) {
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) break;
      asked.append(bytes, static_cast<size_t>(count));
    }
    return asked;
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(GraphicsQuestions, TheAnswersEndTheWaitAndArrivingInPiecesIsNoMatter) {
  std::thread terminal([&] {
    EXPECT_EQ(ReadQuestions(), host::kGraphicsQuestions);
    for (std::string_view piece : {"\x1b[6;20;", "9t\x1b[?63;1;2;4", ";6c"}) {
      std::this_thread::sleep_for(milliseconds(5));
      ASSERT_EQ(write(master_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  const host::GraphicsAnswers answers = host::AskGraphicsQuestions(slave_, milliseconds(2000));
  terminal.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(1000));
  EXPECT_TRUE(answers.sixels);
  EXPECT_EQ(answers.cellWidthPixels, 9);
  EXPECT_EQ(answers.cellHeightPixels, 20);
}

TEST_F(GraphicsQuestions, ATerminalThatNeverAnswersGetsNoSixels) {
  const host::GraphicsAnswers answers = host::AskGraphicsQuestions(slave_, milliseconds(50));
  EXPECT_FALSE(answers.answered);
  EXPECT_FALSE(answers.sixels);
}

}  // namespace
}  // namespace host
