/*
 * Checks how a terminal's replies are picked out of its input and what is concluded from them. The
 * ReadReplies tests feed it raw bytes, where the device attributes reply, `ESC[?...c`, is the
 * fence whose arrival makes it return true. The others fill in TerminalReplies by hand, so
 * DrawsSixels and ReportedCellSize are tested apart from the parsing.
 */
#include "hosts/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace host {
namespace {

TEST(ReadRepliesTest, TakesBothRepliesAndStopsAtTheDeviceAttributes) {
  struct Case {
    const char* what;
    std::string_view bytes;
    bool fenced;
    // No value means no reply came, which differs from "0", a reply with no flags set.
    std::optional<std::string> flags;
    std::optional<std::string> attributes;
  };
  // A reply is kept without its `ESC[?` and final letter. Typed keys around the replies don't
  // disturb them, and flags that arrived whole count even while the attributes are cut off at
  // `?6`.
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
    // Fresh for each case, so no field is left over from the one before.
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
  // The leading 6 marks a cell size report and stays in the stored text.
  EXPECT_EQ(replies.cellSize, "6;20;9");
  EXPECT_EQ(replies.keyboardFlags, std::nullopt);
  // Other window reports and a private `t` are not the cell size.
  TerminalReplies others;
  // The first report starts with 4 and the second has a `?`; both are passed over and the fence is
  // still found.
  EXPECT_TRUE(ReadReplies("\x1b[4;400;720t\x1b[?6;20;9t\x1b[?62c", others));
  EXPECT_EQ(others.cellSize, std::nullopt);
}

// The numbers have to be compared whole: a search for the character 4 would accept 14 and 44.
TEST(TerminalRepliesTest, SixelsAreAttributeFourWhereverItIsListed) {
  struct Case {
    const char* what;
    std::optional<std::string> attributes;
    bool sixels;
  };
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

TerminalReplies CellSizeReply(const char* parameters) {
  TerminalReplies replies;
  replies.cellSize = parameters;
  return replies;
}

// The report gives height before width, so 6;20;9 is 9 wide and 20 high.
TEST(TerminalRepliesTest, TheCellSizeIsWidthAndHeightOfAtLeastAPixel) {
  const std::optional<CellPixels> size = ReportedCellSize(CellSizeReply("6;20;9"));
  // Stops the test here if there is no size, as the next lines dereference it.
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 9);
  EXPECT_EQ(size->height, 20);
  // Zero, missing, non-numeric and negative sizes all count as no answer.
  for (const char* told : {"6;0;0", "6;20", "6;20;x", "6;-1;9"}) {
    EXPECT_EQ(ReportedCellSize(CellSizeReply(told)), std::nullopt) << told;
  }
  EXPECT_EQ(ReportedCellSize({}), std::nullopt);
}

}  // namespace
}  // namespace host
