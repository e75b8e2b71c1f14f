#pragma once

#include <string>
#include <string_view>

#include "pc/host_port.h"

namespace reader {

// The PC's screen width, which the issue's own articles are written for.
inline constexpr int kScreenWidth = 80;

// The reader's page: as wide and as high as the screen it is shown on, down to the smallest page
// that still reads as one. The title line on top, the article's text below, the status line last.
struct Page {
  int columns = kScreenWidth;
  int rows = 25;

  static constexpr int kTitleRow = 1;
  static constexpr int kFirstTextRow = 2;
  int textRows() const { return rows - 2; }
  int statusRow() const { return rows; }
  friend constexpr bool operator==(const Page&, const Page&) = default;
};

// Below this the page is not made smaller: the host shows its size notice instead.
inline constexpr Page kSmallestPage{40, 5};

// The page for the room the host's screen offers.
Page PageFor(pc::TextArea room);

// The title line, a full row of `width`: the issue's title at the left and the article's at the
// right; when both do not fit, the article's title alone, cut to the row.
std::string TitleLine(std::string_view issueTitle, std::string_view articleTitle, int width);

// The status line, a full row of the page's width: the keys at the left and the rows on the
// page at the right, "Line 24-46 of 120" (`firstRow` counts from 0); the keys give way to the rows
// on a narrow page.
std::string StatusLine(int firstRow, int rowCount, const Page& page);

}  // namespace reader
