#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "pc/glyph_set.h"

namespace host {

// A font of the PC that cannot be found or read; the message names the package that has it.
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The TrueType conversions of the PC's ROM fonts that Debian packages.
inline constexpr std::string_view kPcFontsPackage = "fonts-pc";

struct PcFont {
  std::string_view family;    // as fontconfig knows it
  std::string_view fileName;  // as the package installs it
  int width;
  int height;
};

inline constexpr PcFont kVga9x16{"Px IBM VGA9", "Px_IBM_VGA9.ttf", 9, 16};
inline constexpr PcFont kEga8x14{"Px IBM EGA8", "Px_IBM_EGA8.ttf", 8, 14};
inline constexpr PcFont kVga8x16{"Px IBM VGA8", "Px_IBM_VGA8.ttf", 8, 16};

// The file of `font`, found through fontconfig.
std::string FindFontFile(const PcFont& font);

// Every code page 437 code's character drawn once from the font file at a 16-pixel em,
// unsmoothed, into glyphs of the font's cell size.
pc::GlyphSet RasteriseFont(const std::string& path, const PcFont& font);

// The three fonts of the VGA's character generator.
pc::CharacterGenerator LoadPcFonts();

}  // namespace host
