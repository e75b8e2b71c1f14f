#pragma once

#include "pc/glyph_set.h"

namespace host {

// The VGA's 9 x 16 text font as built into the page (a table made at build time from fonts-pc by
// tools/vga_font), so the page needs no font file.
pc::GlyphSet BuiltInTextFont();

}  // namespace host
