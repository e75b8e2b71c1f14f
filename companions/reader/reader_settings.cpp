/*
 * Turns the bytes of a settings file into a ReaderSettings, or into a SettingsFault for the first
 * line that breaks the rules. Each line is decoded, has its tabs expanded, becomes code page 437
 * codes and is trimmed before it is split at its equals sign. The key then decides whether the
 * value is stored as the title or goes through ParseColorPair and ColorNumber. Parsing starts from
 * the defaults and returns at the first fault, so a caller never gets half-read settings.
 */
#include "companions/reader/reader_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "companions/reader/text_layout.h"
#include "pc/colors.h"

namespace reader {

namespace {

struct ColorName {
  std::string_view name;
  int16_t number;
};

// The PC palette's names, with both spellings of grey.
constexpr std::array<ColorName, 18> kColorNames = {{
    {"black", pc::kBlack},
    {"blue", pc::kBlue},
    {"green", pc::kGreen},
    {"cyan", pc::kCyan},
    {"red", pc::kRed},
    {"magenta", pc::kMagenta},
    {"brown", pc::kBrown},
    {"light grey", pc::kLightGray},
    {"light gray", pc::kLightGray},
    {"dark grey", pc::kDarkGray},
    {"dark gray", pc::kDarkGray},
    {"light blue", pc::kLightBlue},
    {"light green", pc::kLightGreen},
    {"light cyan", pc::kLightCyan},
    {"light red", pc::kLightRed},
    {"light magenta", pc::kLightMagenta},
    {"yellow", pc::kYellow},
    {"white", pc::kWhite},
}};

constexpr int16_t kHighestForeground = 15;
// ColorNumber accepts 0-15 for either half of a pair, so this tighter limit is checked apart:
// "yellow" passes as a foreground and is refused as a background.
constexpr int16_t kHighestBackground = 7;
// The blanks belong to the separator: "white onblue" has none and is refused as badly written.
constexpr std::string_view kColorSeparator = " on ";

enum class Key { kTitle, kText, kTitleLine, kStatusLine };

struct KeyName {
  std::string_view name;
  Key key;
};

constexpr std::array<KeyName, 4> kKeyNames = {{
    {"title", Key::kTitle},
    {"text", Key::kText},
    {"title-line", Key::kTitleLine},
    {"status-line", Key::kStatusLine},
}};

// The result is a view into the caller's text, so that text must outlive it. Text of blanks alone
// gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // codes above 127 are where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::optional<Key> FindKey(std::string_view name) {
  const std::string lower = LowerCase(name);
  for (const KeyName& entry : kKeyNames) {
    if (entry.name == lower) return entry.key;
  }
  return std::nullopt;
}

// The colours of a "FOREGROUND on BACKGROUND" value, or the fault in it.
std::variant<ColorPair, std::string> ParseColorPair(std::string_view value) {
  const std::string lower = LowerCase(value);
  // The first separator splits the value, so "red on blue on green" leaves "blue on green" as the
  // background, which is refused.
  const size_t separator = lower.find(kColorSeparator);
  if (separator == std::string::npos) {
    return std::string("colours are written as FOREGROUND on BACKGROUND");
  }
  const std::string_view foregroundText = Trimmed(std::string_view(lower).substr(0, separator));
  const std::string_view backgroundText =
      Trimmed(std::string_view(lower).substr(separator + kColorSeparator.size()));
  const int16_t foreground = ColorNumber(foregroundText);
  const int16_t background = ColorNumber(backgroundText);
  if (foreground < 0 || foreground > kHighestForeground) {
    return "\"" + std::string(foregroundText) + "\" is not a colour (0-15 or a colour name)";
  }
  if (background < 0 || background > kHighestBackground) {
    return "\"" + std::string(backgroundText) + "\" is not a background colour (0-7)";
  }
  return ColorPair{foreground, background};
}

}  // namespace

// Names are tried before digits, both without regard to case or outer blanks.
int16_t ColorNumber(std::string_view nameOrNumber) {
  const std::string lower = LowerCase(Trimmed(nameOrNumber));
  for (const ColorName& entry : kColorNames) {
    if (entry.name == lower) return entry.number;
  }
  int number = -1;
  const char* end = lower.data() + lower.size();
  auto [stop, error] = std::from_chars(lower.data(), end, number);
  // The number must use up the whole text: "7" gives 7, while "7x", "16", empty text and a value
  // too large for int all give -1.
  if (error != std::errc{} || stop != end || number < 0 || number > kHighestForeground) return -1;
  return static_cast<int16_t>(number);
}

std::variant<ReaderSettings, SettingsFault> ParseReaderSettings(std::string_view bytes) {
  ReaderSettings settings;
  const std::vector<std::u32string> lines = DecodeText(bytes);
  for (size_t index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    // This string owns the characters that the views below point into, so it has to last for the
    // whole pass.
    const std::string codes = ToScreenCodes(ExpandTabs(lines[index]));
    const std::string_view line = Trimmed(codes);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    // Only the first equals sign splits the line, so "title = A = B" sets the title to "A = B".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return SettingsFault{lineNumber, "a setting is written as key = value"};
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const std::optional<Key> key = FindKey(name);
    if (!key) {
      return SettingsFault{lineNumber, "\"" + std::string(name) + "\" is not a setting"};
    }
    if (*key == Key::kTitle) {
      settings.title = value;
      continue;
    }
    std::variant<ColorPair, std::string> colors = ParseColorPair(value);
    if (auto* fault = std::get_if<std::string>(&colors)) {
      return SettingsFault{lineNumber, std::string(name) + ": " + *fault};
    }
    const ColorPair pair = std::get<ColorPair>(colors);
    // The title was dealt with above; its case here only completes the switch.
    switch (*key) {
      case Key::kText:
        settings.text = pair;
        break;
      case Key::kTitleLine:
        settings.titleLine = pair;
        break;
      case Key::kStatusLine:
        settings.statusLine = pair;
        break;
      case Key::kTitle:
        break;
    }
  }
  return settings;
}

}  // namespace reader
