#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reader {

// An article as the reader shows it, in code page 437 codes: the first line of the file is its
// title, the rest its text, laid out in rows of the screen's width.
struct Article {
  std::string title;
  std::vector<std::string> rows;
  // For each row, the line of the text it comes from (the line after the title is 0), so a place
  // in the text survives a layout at another width.
  std::vector<int> lineOfRow;
};

// `fallbackTitle` (the file's name) stands in for a title line that is blank.
Article LayOutArticle(std::string_view bytes, int width, std::string_view fallbackTitle);

}  // namespace reader
