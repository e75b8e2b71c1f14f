/*
 * Lays out the title and status rows of the reader's page as plain strings, leaving colours to the
 * caller. Both row builders finish in FullRow, which pads or cuts to the exact width. PageFor sets
 * the page size and holds it at kSmallestPage or above.
 */
#include "companions/reader/reader_screen.h"

#include <algorithm>

namespace reader {

namespace {

// The arrows are code page 437's 24 and 25.
constexpr std::string_view kKeyHelp = " \x18\x19 PgUp PgDn Home End: scroll   Esc: close";
constexpr size_t kLeastGap = 2;

std::string FullRow(std::string_view left, std::string_view right, int width) {
  const auto size = static_cast<size_t>(std::max(width, 0));
  std::string row(size, ' ');
  right = right.substr(0, size);
  // The right part has first claim on the row: at width 40 with 18 characters at the right,
  // rightStart is 22 and the left keeps at most 20.
  const size_t rightStart = size - right.size();
  // A left part cut short still stands apart from the right one.
  left = left.substr(0, right.empty() ? rightStart : rightStart - std::min(rightStart, kLeastGap));
  std::copy(left.begin(), left.end(), row.begin());
  std::copy(right.begin(), right.end(), row.begin() + static_cast<std::ptrdiff_t>(rightStart));
  return row;
}

}  // namespace

Page PageFor(pc::TextArea room) {
  return {std::max(room.columns, kSmallestPage.columns), std::max(room.rows, kSmallestPage.rows)};
}

std::string TitleLine(std::string_view issueTitle, std::string_view articleTitle, int width) {
  const std::string left = " " + std::string(issueTitle);
  const std::string right = std::string(articleTitle) + " ";
  if (left.size() + kLeastGap + right.size() <= static_cast<size_t>(width)) {
    return FullRow(left, right, width);
  }
  return FullRow(" " + std::string(articleTitle), "", width);
}

std::string StatusLine(int firstRow, int rowCount, const Page& page) {
  std::string position;
  if (rowCount == 0) {
    position = "No text ";
  } else {
    // firstRow counts from 0, so adding textRows() gives the last row counted from 1: 23 + 23 =
    // 46, capped at rowCount near the end of the article.
    const int lastRow = std::min(firstRow + page.textRows(), rowCount);
    position = "Line " + std::to_string(firstRow + 1);
    if (lastRow > firstRow + 1) position += "-" + std::to_string(lastRow);
    position += " of " + std::to_string(rowCount) + " ";
  }
  return FullRow(kKeyHelp, position, page.columns);
}

}  // namespace reader
