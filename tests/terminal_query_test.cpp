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

}  // namespace
}  // namespace host
