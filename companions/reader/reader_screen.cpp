#include "companions/reader/reader_screen.h"

#include <algorithm>

namespace reader {

namespace {

// The arrows are code page 437's 24 and 25.
constexpr std::string_view kKeyHelp = " \x18\x19 PgUp PgDn Home End: scroll   Esc: close";
constexpr size_t kLeastGap = 2;

std::string FullRow(std::string_view left, std::string_view right) {
  std::string row(kScreenWidth, ' ');
  right = right.substr(0, kScreenWidth);
  const size_t rightStart = kScreenWidth - right.size();
  left = left.substr(0, rightStart);
  std::copy(left.begin(), left.end(), row.begin());
  std::copy(right.begin(), right.end(), row.begin() + static_cast<std::ptrdiff_t>(rightStart));
  return row;
}

}  // namespace

std::string TitleLine(std::string_view issueTitle, std::string_view articleTitle) {
  const std::string left = " " + std::string(issueTitle);
  const std::string right = std::string(articleTitle) + " ";
  if (left.size() + kLeastGap + right.size() <= kScreenWidth) return FullRow(left, right);
  return FullRow(" " + std::string(articleTitle), "");
}

std::string StatusLine(int firstRow, int rowCount) {
  std::string position;
  if (rowCount == 0) {
    position = "No text ";
  } else {
    const int lastRow = std::min(firstRow + kTextRowsShown, rowCount);
    position = "Line " + std::to_string(firstRow + 1);
    if (lastRow > firstRow + 1) position += "-" + std::to_string(lastRow);
    position += " of " + std::to_string(rowCount) + " ";
  }
  return FullRow(kKeyHelp, position);
}

}  // namespace reader
