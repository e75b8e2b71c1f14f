#include "hosts/common/dos_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "hosts/common/ascii_case.h"
#include "hosts/common/confined_names.h"
#include "pc/code_page_437.h"
#include "pc/utf8.h"

namespace host {

namespace {

constexpr size_t kTabWidth = 8;
constexpr char kEndOfText = 0x1A;  // Ctrl+Z

// 1234567 as "1,234,567", as DOS 6 writes sizes.
std::string Grouped(uintmax_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return digits;
}

// "ART1     DAT" for art1.dat; a name that is no 8.3 name as it is.
std::string DosNameColumns(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  if (base.size() > 8 || extension.size() > 3 || name.find(' ') != std::string::npos) {
    return name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%-8s %-3s", DosCapitals(base).c_str(),
                DosCapitals(extension).c_str());
  return text;
}

// "12-26-26   4:38a": the date and time as DOS 6 writes them in the United States.
std::string DosDateTime(std::time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local)) return "";
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
  return text;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  return EqualsIgnoringCase(a, b);
}

std::string DosCapitals(std::string_view name) {
  std::string capitals(name);
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return capitals;
}

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  // Each of the name's two parts against the pattern's: "*" any run of characters, "?" any one,
  // or none at the part's end ("????????" is every base name of eight or fewer).
  const auto split = [](std::string_view text) {
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::pair{text, std::string_view()};
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  // One walk with a single way back, to just after the last "*": a typed pattern of many stars
  // costs the name's length times the pattern's, never a try of every split.
  const auto matches = [](std::string_view text, std::string_view wild) {
    size_t at = 0;
    size_t wildAt = 0;
    size_t lastStar = std::string_view::npos;
    size_t textAtStar = 0;
    while (at < text.size()) {
      if (wildAt < wild.size() && wild[wildAt] == '*') {
        lastStar = wildAt++;
        textAtStar = at;
      } else if (wildAt < wild.size() &&
                 (wild[wildAt] == '?' || SameDosName(text.substr(at, 1), wild.substr(wildAt, 1)))) {
        ++at;
        ++wildAt;
      } else if (lastStar != std::string_view::npos) {
        wildAt = lastStar + 1;
        at = ++textAtStar;
      } else {
        return false;
      }
    }
    // What is left may stand for nothing: stars, and the question marks that end a part.
    while (wildAt < wild.size() && (wild[wildAt] == '*' || wild[wildAt] == '?')) ++wildAt;
    return wildAt == wild.size();
  };
  const auto [base, extension] = split(name);
  // A pattern without an extension stands for every one, as DIR reads it.
  const bool anyExtension = pattern.find('.') == std::string_view::npos;
  const auto [wildBase, wildExtension] =
      anyExtension ? std::pair{pattern, std::string_view("*")} : split(pattern);
  return matches(base, wildBase) && matches(extension, wildExtension);
}

std::vector<std::string> DirectoryListing(std::string_view arguments) {
  // The first word that is no switch ("/W", "/P": the listing has one form) names what to list.
  std::string_view listed;
  for (size_t at = 0; at < arguments.size();) {
    const size_t end = std::min(arguments.find(' ', at), arguments.size());
    const std::string_view word = arguments.substr(at, end - at);
    if (!word.empty() && word.front() != '/') {
      listed = word;
      break;
    }
    at = end + 1;
  }
  const TypedName typed = ParseTypedName(listed);
  if (typed.refusal == NameRefusal::kPathNotFound) return {"Path not found"};
  const std::string pattern = typed.last.empty() ? "*.*" : typed.last;

  std::vector<CopyFile> files;
  if (!IsDosDeviceName(pattern)) {
    for (CopyFile& file : CopyFiles()) {
      if (MatchesDosPattern(file.name, pattern)) files.push_back(std::move(file));
    }
  }
  std::sort(files.begin(), files.end(), [](const CopyFile& a, const CopyFile& b) {
    return DosCapitals(a.name) < DosCapitals(b.name);
  });

  std::vector<std::string> lines{" Volume in drive C is QPL1",
                                 " Directory of " + std::string(kSessionDirectory), ""};
  if (files.empty()) {
    lines.emplace_back("File not found");
    return lines;
  }
  uintmax_t bytes = 0;
  char line[160];
  for (const CopyFile& file : files) {
    std::snprintf(line, sizeof line, "%-12s %13s %s", DosNameColumns(file.name).c_str(),
                  Grouped(file.size).c_str(), DosDateTime(file.modified).c_str());
    lines.emplace_back(line);
    bytes += file.size;
  }
  std::snprintf(line, sizeof line, "%9zu file(s) %14s bytes", files.size(), Grouped(bytes).c_str());
  lines.emplace_back(line);
  return lines;
}

std::string TypedText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kEndOfText));
  std::string codes;
  if (const std::optional<std::u32string> text = pc::DecodeUtf8(bytes)) {
    for (char32_t character : *text) {
      if (character < 0x80) {
        codes.push_back(static_cast<char>(character));
      } else {
        codes.push_back(static_cast<char>(pc::UnicodeToCp437(character).value_or('?')));
      }
    }
  } else {
    codes = bytes;
  }
  std::string typed;
  size_t column = 0;
  for (size_t at = 0; at < codes.size(); ++at) {
    const char code = codes[at];
    if (code == '\r' || code == '\n') {
      // CR LF, a lone LF and a lone CR each end a line.
      if (code == '\r' && at + 1 < codes.size() && codes[at + 1] == '\n') ++at;
      typed += "\r\n";
      column = 0;
    } else if (code == '\t') {
      const size_t blanks = kTabWidth - column % kTabWidth;
      typed.append(blanks, ' ');
      column += blanks;
    } else {
      typed.push_back(code);
      ++column;
    }
  }
  return typed;
}

}  // namespace host
