#pragma once

#include <string>
#include <string_view>

namespace reader {

// The reader's screen: the title line on top, the article's text below, the status line last.
inline constexpr int kTitleRow = 1;
inline constexpr int kFirstTextRow = 2;
inline constexpr int kTextRowsShown = 23;
inline constexpr int kStatusRow = 25;
inline constexpr int kScreenWidth = 80;

// The title line, a full row: the issue's title at the left and the article's at the right; when
// both do not fit, the article's title alone, cut to the row.
std::string TitleLine(std::string_view issueTitle, std::string_view articleTitle);

// The status line, a full row: the keys at the left and the rows on the screen at the right,
// "Line 24-46 of 120" (`firstRow` counts from 0).
std::string StatusLine(int firstRow, int rowCount);

}  // namespace reader
