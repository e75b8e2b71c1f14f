/*
 * Runs the reader from its first file read to the blank screen it leaves behind. The settings are
 * loaded first and the article second; either loader shows its own message box on failure and
 * returns nothing, which ends the run. With both in hand, a view lays the text out for the current
 * screen and loops over keys, turning each into a new top row. That top row, the page size and the
 * laid-out rows are the state all drawing works from, and a changed screen size replaces all three
 * together.
 */
#include "companions/reader/reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "companions/reader/article.h"
#include "companions/reader/file_contents.h"
#include "companions/reader/message_box.h"
#include "companions/reader/reader_keys.h"
#include "companions/reader/reader_screen.h"
#include "companions/reader/reader_settings.h"
#include "companions/reader/text_layout.h"
#include "pc/colors.h"
#include "pc/issue_files.h"
#include "window/write_direct.h"

namespace reader {

namespace {

constexpr std::string_view kSettingsFile = pc::kReaderAtWork;
// Where the shell leaves the settings when the issue is quit; renread brings them back.
constexpr std::string_view kSettingsAtRest = pc::kReaderAtRest;

// The path is turned into screen codes first, since message boxes take their lines in code page
// 437.
std::string Quoted(std::string_view path) {
  return "\"" + ScreenCodesOf(path) + "\"";
}

// Why the file could not be read, in a sentence.
std::string ProblemSentence(std::string_view shownName, const FileContents& contents) {
  using Problem = FileContents::Problem;
  switch (contents.problem) {
    case Problem::kMissing:
      return std::string(shownName) + " is not there.";
    case Problem::kNotAFile:
      return std::string(shownName) + " is not a file that can be read.";
    case Problem::kTooLarge:
      // The limit is printed from the constant, 16 * 1024 * 1024 / (1024 * 1024) = 16, so the
      // sentence follows a change to it.
      return std::string(shownName) + " is too large to read (over " +
             std::to_string(kLargestFile / (1024 * 1024)) + " MB).";
    case Problem::kUnreadable:
      return std::string(shownName) + " cannot be read: " + std::strerror(contents.error) + ".";
    // Both callers test for a problem first, so the empty sentence is not shown.
    case Problem::kNone:
      break;
  }
  return "";
}

// Nothing returned means the user has already been told why and has pressed a key; the caller need
// not report it again.
std::optional<ReaderSettings> LoadSettings(console::Console& console) {
  const FileContents contents = ReadFileContents(std::string(kSettingsFile));
  // A missing file is handled apart from the other problems because the user can mend it: the
  // advice depends on whether the settings are at rest here and whether the directory can be
  // written.
  if (contents.problem == FileContents::Problem::kMissing) {
    std::vector<std::string> lines = {"The reader's settings, " + std::string(kSettingsFile) +
                                      ", are not in the current directory."};
    if (access(std::string(kSettingsAtRest).c_str(), F_OK) == 0) {
      // renread brings them back by a rename, which a directory that cannot be written refuses.
      if (access(".", W_OK) != 0) {
        lines.push_back("They are at rest as " + std::string(kSettingsAtRest) +
                        ", and this directory cannot be written (" + std::strerror(errno) +
                        "), so they cannot be made ready here.");
        lines.push_back("Give the issue a directory that can be written.");
      } else {
        lines.push_back("They are at rest as " + std::string(kSettingsAtRest) +
                        ": run renread to make the reader ready.");
      }
    } else {
      lines.push_back("Start the reader in the issue's directory.");
    }
    ShowMessage(console, lines);
    return std::nullopt;
  }
  if (contents.problem != FileContents::Problem::kNone) {
    ShowMessage(console, {"The reader's settings: " + ProblemSentence(kSettingsFile, contents)});
    return std::nullopt;
  }
  std::variant<ReaderSettings, SettingsFault> parsed = ParseReaderSettings(contents.bytes);
  if (auto* fault = std::get_if<SettingsFault>(&parsed)) {
    ShowMessage(console, {"The reader's settings cannot be used:",
                          std::string(kSettingsFile) + ", line " + std::to_string(fault->line) +
                              ": " + fault->message + "."});
    return std::nullopt;
  }
  // The fault case has returned above, so the variant holds settings here and std::get cannot
  // throw.
  return std::get<ReaderSettings>(std::move(parsed));
}

std::optional<std::string> LoadArticleText(console::Console& console, std::string_view path) {
  FileContents contents = ReadFileContents(std::string(path));
  if (contents.problem != FileContents::Problem::kNone) {
    ShowMessage(console, {ProblemSentence(Quoted(path), contents)});
    return std::nullopt;
  }
  // A member of a local is not moved on return by itself; without std::move an article of up to 16
  // MB would be copied.
  return std::move(contents.bytes);
}

// Where the page's top row stands in the text: its line, and how far into that line's rows
// (rowsInto of rowsOfLine).
struct Place {
  int line = 0;
  int rowsInto = 0;
  // RowAt divides by this, so it must not be 0; the default of 1 covers the place taken before
  // there are any rows.
  int rowsOfLine = 1;
};

// The article on a page as big as the screen's room, laid out again whenever the room changes,
// and the row at the top of its text area.
class ArticleView {
 public:
  ArticleView(console::Console& console, const ReaderSettings& settings, std::string text,
              std::string_view path)
      : console_(console), settings_(settings), text_(std::move(text)), path_(path) {}

  void Run() {
    // The first layout also draws the whole page, so the article is up before the first key is
    // awaited.
    LayOut(PageFor(console_.RoomForText()));
    while (true) {
      const std::string key = console_.ReadKey();
      if (key.empty()) {
        // No key, but perhaps a resize: the page follows the screen.
        const Page page = PageFor(console_.RoomForText());
        // An unchanged page is neither laid out nor drawn again, so empty reads cost little.
        if (page != page_) LayOut(page);
        continue;
      }
      const std::optional<ReaderAction> action = ActionOfKey(key);
      if (!action) continue;
      if (*action == ReaderAction::kLeave) return;
      const int first = Scrolled(*action);
      // A key that cannot scroll further leaves the screen as it is.
      if (first == firstRow_) continue;
      firstRow_ = first;
      // Scrolling changes the text and the row numbers in the status line; the title row stays as
      // LayOut drew it.
      DrawText();
      DrawStatus();
    }
  }

 private:
  int RowCount() const { return static_cast<int>(article_.rows.size()); }
  // With 120 rows on a 25-row page, 23 are text rows and the last top row is 97, which puts the
  // final row at the foot of the page. An article shorter than the page gives 0, which also keeps
  // the upper bound of the clamps from falling below their lower one.
  int LastFirstRow() const { return std::max(0, RowCount() - page_.textRows()); }

  // The text at the top of the page stays there: the same line, as far into it as the new
  // width allows.
  void LayOut(const Page& page) {
    // Taken before the page and article are replaced, because it is worked out from the old rows
    // and the old top row.
    const Place place = TopPlace();
    page_ = page;
    article_ = LayOutArticle(text_, page.columns, path_);
    // The clamp needs the new page and article in place. It matters when the page grows near the
    // end of the text: the old place may then lie below the last allowed top row.
    firstRow_ = std::clamp(RowAt(place), 0, LastFirstRow());
    console_.display().SetTextSize(page.columns, page.rows);
    DrawTitle();
    DrawText();
    DrawStatus();
  }

  Place TopPlace() const {
    // True before the first layout and for an article without rows; the default place then leads
    // to row 0.
    if (firstRow_ >= RowCount()) return {};
    const auto& lines = article_.lineOfRow;
    const int line = lines[firstRow_];
    // The binary search relies on lineOfRow being in ascending order, with the rows of one line
    // next to each other.
    const auto [begin, end] = std::equal_range(lines.begin(), lines.end(), line);
    return {line, firstRow_ - static_cast<int>(begin - lines.begin()),
            static_cast<int>(end - begin)};
  }

  int RowAt(const Place& place) const {
    const auto& lines = article_.lineOfRow;
    const auto [begin, end] = std::equal_range(lines.begin(), lines.end(), place.line);
    const auto rows = static_cast<int>(end - begin);
    // Scales the offset to the line's new row count, rounding down. For a line now starting at row
    // 10, a place 2 rows into 4 becomes 10 + 2 * 2 / 4 = 11 when the line takes 2 rows.
    // Multiplying first matters: 2 / 4 alone would be 0 and lose the offset.
    return static_cast<int>(begin - lines.begin()) + place.rowsInto * rows / place.rowsOfLine;
  }

  // Only works out the new top row; Run compares it with the current one and stores it. The cases
  // may overshoot either end, as the final clamp pulls them back: with a last top row of 97, Page
  // Down from 90 gives 113 and then 97.
  int Scrolled(ReaderAction action) const {
    int first = firstRow_;
    switch (action) {
      case ReaderAction::kLineUp:
        first -= 1;
        break;
      case ReaderAction::kLineDown:
        first += 1;
        break;
      case ReaderAction::kPageUp:
        first -= page_.textRows();
        break;
      case ReaderAction::kPageDown:
        first += page_.textRows();
        break;
      case ReaderAction::kTop:
        first = 0;
        break;
      case ReaderAction::kBottom:
        first = LastFirstRow();
        break;
      case ReaderAction::kLeave:
        break;
    }
    return std::clamp(first, 0, LastFirstRow());
  }

  void WriteRow(int row, std::string_view text, ColorPair colors) {
    std::string cells(text.substr(0, static_cast<size_t>(page_.columns)));
    // Padding to the full width wipes what a longer row left behind and carries the row's colours
    // to the right edge.
    cells.resize(static_cast<size_t>(page_.columns), ' ');
    window::WriteDirect(console_.display(), cells, static_cast<int16_t>(row), 1,
                        colors.attribute());
  }

  void DrawTitle() {
    WriteRow(Page::kTitleRow, TitleLine(settings_.title, article_.title, page_.columns),
             settings_.titleLine);
  }

  void DrawText() {
    for (int index = 0; index < page_.textRows(); ++index) {
      const int row = firstRow_ + index;
      // Past the article's end the rows are written blank, so a short article still covers the
      // whole text area.
      const std::string_view text = row < RowCount() ? std::string_view(article_.rows[row]) : "";
      WriteRow(Page::kFirstTextRow + index, text, settings_.text);
    }
  }

  void DrawStatus() {
    WriteRow(page_.statusRow(), StatusLine(firstRow_, RowCount(), page_), settings_.statusLine);
  }

  console::Console& console_;
  // Held by reference, like the console, so both must outlive the view; the text and path are
  // copies of its own.
  const ReaderSettings& settings_;
  const std::string text_;
  const std::string path_;
  Page page_;
  Article article_;
  // Index into article_.rows, counted from 0; LayOut and Run store only values clamped to 0
  // through LastFirstRow().
  int firstRow_ = 0;
};

}  // namespace

void RunReader(console::Console& console, std::string_view path) {
  if (std::optional<ReaderSettings> settings = LoadSettings(console)) {
    // The article is read only once the settings are good, so a failed start shows one box, not
    // two.
    if (std::optional<std::string> text = LoadArticleText(console, path)) {
      ArticleView(console, *settings, std::move(*text), path).Run();
    }
  }
  // Whatever shows until the menu draws itself again is a blank screen, not a stale article.
  console.SetColor(pc::kLightGray, pc::kBlack);
  console.ClearScreen();
}

}  // namespace reader
