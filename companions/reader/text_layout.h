#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reader {

inline constexpr int kTabWidth = 8;

// The lines of a text file as Unicode. The bytes are read as UTF-8 when they are well-formed
// UTF-8 and as code page 437 otherwise. Lines end at LF, CR LF or a lone CR; a Ctrl+Z ends the
// text, as in DOS text files; a byte order mark at the start is dropped. Tabs are kept; every
// other control code is the picture the PC shows for it.
std::vector<std::u32string> DecodeText(std::string_view bytes);

// Tabs become blanks up to the next stop, every `tabWidth` columns.
std::u32string ExpandTabs(std::u32string_view line, int tabWidth = kTabWidth);

// The screen rows of one line of at most `width` characters each: broken at the last blank that
// fits, the blanks at a break dropped, and a word longer than the width broken where it reaches
// the edge. An empty line is one empty row; a line's own indentation stays.
std::vector<std::u32string> WrapLine(std::u32string_view line, int width);

// The code page 437 codes that show `text`, with '?' for a character the code page lacks.
std::string ToScreenCodes(std::u32string_view text);

// Any text from outside (a file name, a message) as code page 437 codes on one line.
std::string ScreenCodesOf(std::string_view bytes);

}  // namespace reader
