/*
 * Turns a file's bytes into a title and wrapped rows; tabs are expanded and lines wrapped as
 * Unicode, and screen codes come last. An empty file gives the fallback title and no rows.
 */
#include "companions/reader/article.h"

#include "companions/reader/text_layout.h"

namespace reader {

namespace {

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

Article LayOutArticle(std::string_view bytes, int width, std::string_view fallbackTitle) {
  const std::vector<std::u32string> lines = DecodeText(bytes);
  Article article;
  if (!lines.empty()) article.title = Trimmed(ToScreenCodes(ExpandTabs(lines.front())));
  if (article.title.empty()) article.title = ScreenCodesOf(fallbackTitle);
  for (size_t index = 1; index < lines.size(); ++index) {
    for (const std::u32string& row : WrapLine(ExpandTabs(lines[index]), width)) {
      article.rows.push_back(ToScreenCodes(row));
      // Rows are added in line order, so lineOfRow never decreases, which ArticleView's
      // equal_range searches rely on.
      article.lineOfRow.push_back(static_cast<int>(index) - 1);
    }
  }
  return article;
}

}  // namespace reader
