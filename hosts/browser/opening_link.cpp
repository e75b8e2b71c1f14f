/*
 * Turns a link's query into key presses for the menu. The query is cut at each '&' into views of
 * the caller's text, and the first parameter recognised decides, even when its number is out of
 * range.
 */
#include "hosts/browser/opening_link.h"

#include <string>

namespace host {

namespace {

constexpr BrowserKey kDown{.code = "ArrowDown", .key = "ArrowDown"};
constexpr BrowserKey kEnter{.code = "Enter", .key = "Enter"};
constexpr BrowserKey kHelp{.code = "KeyH", .key = "h"};
constexpr int kArticles = 5;

// The query's parameters, "name" or "name=value", without the leading '?'.
std::vector<std::string_view> Parameters(std::string_view query) {
  if (query.starts_with('?')) query.remove_prefix(1);
  std::vector<std::string_view> parameters;
  while (!query.empty()) {
    const size_t end = query.find('&');
    parameters.push_back(query.substr(0, end));
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return parameters;
}

}  // namespace

std::vector<BrowserKey> OpeningKeys(std::string_view query) {
  for (std::string_view parameter : Parameters(query)) {
    if (parameter == "help" || parameter == "help=") return {kHelp};
    if (parameter.size() == 6 && parameter.starts_with("read=")) {
      // A character that is no digit falls outside 1 to 5 too, so the range test rejects it.
      const int article = parameter[5] - '0';
      if (article < 1 || article > kArticles) return {};
      // "read=3" gives two downs and Enter, "read=1" Enter alone, which counts on the bar starting
      // at the first article.
      std::vector<BrowserKey> keys(static_cast<size_t>(article - 1), kDown);
      keys.push_back(kEnter);
      return keys;
    }
  }
  return {};
}

}  // namespace host
