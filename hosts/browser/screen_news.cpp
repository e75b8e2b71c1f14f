#include "hosts/browser/screen_news.h"

#include <algorithm>
#include <vector>

#include "hosts/browser/screen_text.h"
#include "pc/code_page_437.h"

namespace host {

namespace {

// So many rows changed at once make a new screen; fewer are a change within one.
constexpr int kNewScreenRows = 5;
// The first lines of a new screen said: a frame's title and what stands under it.
constexpr int kNewScreenLines = 2;

bool Blank(uint8_t code) {
  return IsBlankOnScreen(code);
}

bool HasText(std::span<const pc::TextCell> cells) {
  return std::any_of(cells.begin(), cells.end(),
                     [](pc::TextCell cell) { return !Blank(cell.character); });
}

// The run's characters with the blanks at both ends gone and those within kept one each.
std::string RunText(std::span<const pc::TextCell> cells) {
  std::string text;
  bool pendingBlank = false;
  for (pc::TextCell cell : cells) {
    if (Blank(cell.character)) {
      pendingBlank = !text.empty();
      continue;
    }
    if (pendingBlank) text += ' ';
    pendingBlank = false;
    pc::AppendCp437AsUtf8(text, cell.character);
  }
  return text;
}

struct Screen {
  std::span<const pc::TextCell> cells;
  int columns;
  int rows() const { return static_cast<int>(cells.size()) / columns; }
  std::span<const pc::TextCell> Row(int row) const {
    return cells.subspan(static_cast<size_t>(row) * static_cast<size_t>(columns),
                         static_cast<size_t>(columns));
  }
  std::span<const pc::TextCell> Cells(int row, int first, int end) const {
    return Row(row).subspan(static_cast<size_t>(first), static_cast<size_t>(end - first));
  }
};

// Whether the cells are an entry beside a highlight of `attribute`: text in one other colour.
bool IsEntry(std::span<const pc::TextCell> cells, uint8_t attribute) {
  if (!HasText(cells)) return false;
  const uint8_t own = cells.front().attribute;
  return own != attribute && std::all_of(cells.begin(), cells.end(), [own](pc::TextCell cell) {
           return cell.attribute == own;
         });
}

std::optional<Highlight> HighlightAt(const Screen& screen, int row, int first, int end) {
  const std::span<const pc::TextCell> line = screen.Row(row);
  const uint8_t attribute = line[static_cast<size_t>(first)].attribute;
  if (first == 0 || end >= screen.columns) return std::nullopt;
  const uint8_t around = line[static_cast<size_t>(first - 1)].attribute;
  if (around == attribute || line[static_cast<size_t>(end)].attribute != around) {
    return std::nullopt;
  }
  const std::span<const pc::TextCell> cells = screen.Cells(row, first, end);
  // A single letter in a colour of its own is a hot key, not a choice.
  if (RunText(cells).size() < 2) return std::nullopt;
  int above = 0;
  while (row - above - 1 >= 0 && IsEntry(screen.Cells(row - above - 1, first, end), attribute)) {
    ++above;
  }
  int below = 0;
  while (row + below + 1 < screen.rows() &&
         IsEntry(screen.Cells(row + below + 1, first, end), attribute)) {
    ++below;
  }
  Highlight highlight{.run = {row, first, end}, .text = RunText(cells)};
  if (above + below > 0) {
    highlight.position = above + 1;
    highlight.count = above + below + 1;
    return highlight;
  }
  // Choices on one row: text in another colour beside it.
  const bool besideText =
      HasText(screen.Cells(row, 0, first)) || HasText(screen.Cells(row, end, screen.columns));
  if (!besideText) return std::nullopt;
  return highlight;
}

std::string Said(const Highlight& highlight) {
  std::string text = highlight.text;
  if (highlight.count > 1) {
    text += ", " + std::to_string(highlight.position) + " of " + std::to_string(highlight.count);
  }
  return text;
}

}  // namespace

std::optional<Highlight> FindHighlight(std::span<const pc::TextCell> cells, int columns,
                                       std::span<const int> rows) {
  if (columns <= 0 || cells.size() < static_cast<size_t>(columns)) return std::nullopt;
  const Screen screen{cells, columns};
  std::vector<int> all;
  if (rows.empty()) {
    for (int row = 0; row < screen.rows(); ++row) all.push_back(row);
    rows = all;
  }
  std::optional<Highlight> best;
  for (int row : rows) {
    const std::span<const pc::TextCell> line = screen.Row(row);
    for (int first = 0; first < columns;) {
      int end = first + 1;
      while (end < columns && line[static_cast<size_t>(end)].attribute ==
                                  line[static_cast<size_t>(first)].attribute) {
        ++end;
      }
      std::optional<Highlight> found = HighlightAt(screen, row, first, end);
      // The highlight is the one chosen among the most entries; then the longest.
      if (found && (!best || found->count > best->count ||
                    (found->count == best->count && found->text.size() > best->text.size()))) {
        best = std::move(found);
      }
      first = end;
    }
  }
  return best;
}

std::string JoinNews(std::string first, std::string_view second) {
  if (second.empty()) return first;
  if (first.empty()) return std::string(second);
  const char last = first.back();
  first += (last == '.' || last == '?' || last == '!' || last == ':') ? " " : ". ";
  first += second;
  return first;
}

std::string ScreenNews(std::span<const pc::TextCell> before, std::span<const pc::TextCell> after,
                       int columns) {
  if (columns <= 0) return "";
  const Screen screen{after, columns};
  std::vector<int> changed;
  for (int row = 0; row < screen.rows(); ++row) {
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns);
    if (before.size() != after.size() ||
        !std::equal(after.begin() + static_cast<ptrdiff_t>(at),
                    after.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(columns)),
                    before.begin() + static_cast<ptrdiff_t>(at))) {
      changed.push_back(row);
    }
  }
  if (changed.empty()) return "";
  if (static_cast<int>(changed.size()) < kNewScreenRows) {
    const std::optional<Highlight> moved = FindHighlight(after, columns, changed);
    return moved ? Said(*moved) : "";
  }
  const std::optional<Highlight> highlight = FindHighlight(after, columns);
  std::string news;
  int lines = 0;
  for (int row : changed) {
    // The lines above the highlight, which is said last with its place.
    if (highlight && row >= highlight->run.row) break;
    const std::string line = RunText(screen.Row(row));
    if (line.empty()) continue;
    news = JoinNews(std::move(news), line);
    if (++lines == kNewScreenLines) break;
  }
  if (highlight) news = JoinNews(std::move(news), Said(*highlight));
  return news;
}

}  // namespace host
