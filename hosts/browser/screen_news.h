#pragma once

#include <optional>
#include <span>
#include <string>

#include "hosts/browser/screen_text.h"
#include "pc/text_cell.h"

namespace host {

// The screen's highlight as a person sees it: a run of text in colours of its own between cells
// of one colour, beside entries of other colours that it was chosen from (the rows above and
// below it in the same columns, or text on its own row). Its place in such a column of entries:
// `position` of `count`, or 0 of 0 on a row of choices.
struct Highlight {
  TextRun run;
  std::string text;  // trimmed
  int position = 0;
  int count = 0;
};

// The highlight among the cells of `rows` (every row when empty): of several, the one in the
// longest column of entries, then the longest.
std::optional<Highlight> FindHighlight(std::span<const pc::TextCell> cells, int columns,
                                       std::span<const int> rows = {});

// What a screen reader should be told of a text screen's change from `before` (empty for none, a
// graphics picture) to `after`: a new screen's first lines (its title and the line under it) and
// its highlight; a highlight moved; or nothing for the rest (typing, a prompt's output).
std::string ScreenNews(std::span<const pc::TextCell> before, std::span<const pc::TextCell> after,
                       int columns);

// Joins two pieces of news as sentences.
std::string JoinNews(std::string first, std::string_view second);

}  // namespace host
