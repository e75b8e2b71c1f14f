/*
 * Checks ReadUtf8 on the character at the front of some bytes, DecodeUtf8 on a whole text, and
 * AppendUtf8 by reading back what it wrote. ReadUtf8 tells bytes that may still become a character
 * from bytes that never can, while DecodeUtf8 refuses both, as its text is all there is.
 */
#include "pc/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace pc {
namespace {

TEST(Utf8Test, ReadsOneCharacterOrSaysWhyNot) {
  using Status = Utf8Read::Status;
  struct Case {
    const char* what;
    std::string_view bytes;
    Status status;
    char32_t codePoint;
    size_t length;
  };
  // For invalid bytes the length says how many to skip. After E2 96 `a` it is 2, so `a` is read
  // next; ED A0 gives 1, since A0 cannot follow ED.
  const Case cases[] = {
      {"ASCII, the rest left alone", "ab", Status::kComplete, 'a', 1},
      {"two bytes", "\xc3\xa9", Status::kComplete, 0xE9, 2},
      {"three bytes", "\xe2\x96\x88", Status::kComplete, 0x2588, 3},
      {"four bytes, the last code point", "\xf4\x8f\xbf\xbf", Status::kComplete, 0x10FFFF, 4},
      {"cut after its lead", "\xe2", Status::kNeedsMore, 0, 0},
      {"cut after a good continuation", "\xf0\x9f\x98", Status::kNeedsMore, 0, 0},
      {"a stray continuation byte",
       "\x80"
       "a",
       Status::kInvalid, 0, 1},
      {"a lead no character has", "\xf5\x80\x80\x80", Status::kInvalid, 0, 1},
      {"an overlong two-byte form", "\xc0\xaf", Status::kInvalid, 0, 1},
      {"an overlong three-byte form", "\xe0\x9f\xbf", Status::kInvalid, 0, 1},
      {"a surrogate", "\xed\xa0\x80", Status::kInvalid, 0, 1},
      {"past U+10FFFF", "\xf4\x90\x80\x80", Status::kInvalid, 0, 1},
      {"a lead cut by a new character: that one is kept",
       "\xe2\x96"
       "a",
       Status::kInvalid, 0, 2},
  };
  for (const Case& c : cases) {
    const Utf8Read read = ReadUtf8(c.bytes);
    EXPECT_EQ(read.status, c.status) << c.what;
    // A character still incomplete has no length to check, and only a complete one has a code
    // point.
    if (c.status != Status::kNeedsMore) {
      EXPECT_EQ(read.length, c.length) << c.what;
    }
    if (c.status == Status::kComplete) {
      EXPECT_EQ(read.codePoint, c.codePoint) << c.what;
    }
  }
}

TEST(Utf8Test, DecodesWholeTextOnlyWhenAllOfItIsWellFormed) {
  EXPECT_EQ(DecodeUtf8("a\xc3\xa9\xe2\x96\x88"), std::u32string(U"a\u00e9\u2588"));
  EXPECT_EQ(DecodeUtf8(""), std::u32string());
  EXPECT_EQ(DecodeUtf8("ok\xe2\x96"), std::nullopt);  // cut at the end: no more will come
  EXPECT_EQ(DecodeUtf8("a\x80"), std::nullopt);
}

TEST(Utf8Test, DecodesWhatItEncodes) {
  // Mostly the edges of each encoded length: 7F is the last of one byte, 80 and 7FF bound two, 800
  // starts three, and 10000 and 10FFFF bound four.
  for (char32_t codePoint :
       {U'\0', U'\x7f', U'\x80', U'\u07ff', U'\u0800', U'\ufffd', U'\U00010000', U'\U0010ffff'}) {
    std::string text;
    AppendUtf8(text, codePoint);
    const Utf8Read read = ReadUtf8(text);
    EXPECT_EQ(read.status, Utf8Read::Status::kComplete) << static_cast<uint32_t>(codePoint);
    EXPECT_EQ(read.codePoint, codePoint);
    EXPECT_EQ(read.length, text.size());
  }
}

}  // namespace
}  // namespace pc
