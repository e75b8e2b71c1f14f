#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "pc/colors.h"
#include "pc/text_cell.h"

namespace reader {

// A foreground (0-15) on a background (0-7), as one TextAttribute.
struct ColorPair {
  int16_t foreground;
  int16_t background;
  constexpr int16_t attribute() const { return pc::attribute::Make(foreground, background); }
  friend constexpr bool operator==(ColorPair, ColorPair) = default;
};

// The reader's settings, kept in the browse.com. The file is text, one `key = value` a
// line; blank lines and lines whose first non-blank character is '#' or ';' are comments. Keys:
//   title        the name on the title line (text, UTF-8 or code page 437)
//   text         colours of the article's text
//   title-line   colours of the title line
//   status-line  colours of the status line
// Colours are "FOREGROUND on BACKGROUND", each a number (foreground 0-15, background 0-7) or a
// colour name ("light grey on blue"). A key left out keeps its default; a key given twice takes
// the later value.
struct ReaderSettings {
  std::string title = "Quillmoor Playletter";  // code page 437 codes
  ColorPair text{pc::kLightGray, pc::kBlue};
  ColorPair titleLine{pc::kWhite, pc::kCyan};
  ColorPair statusLine{pc::kBlack, pc::kCyan};
  friend bool operator==(const ReaderSettings&, const ReaderSettings&) = default;
};

// Why a settings file was refused: its line (from 1) and the fault, in plain words.
struct SettingsFault {
  int line;
  std::string message;
  friend bool operator==(const SettingsFault&, const SettingsFault&) = default;
};

std::variant<ReaderSettings, SettingsFault> ParseReaderSettings(std::string_view bytes);

// The colour with that number (0-15) or name, or -1 when there is none.
int16_t ColorNumber(std::string_view nameOrNumber);

}  // namespace reader
