#pragma once

#include <array>
#include <span>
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

// The text mode's font, the only one drawn: text written in the graphics modes stays out of the
// pixels.
inline constexpr PcFont kVga9x16{"Px IBM VGA9", "Px_IBM_VGA9.ttf", 9, 16};

// Where the font keeps the ROM's own picture of a code whose standard Unicode point holds a
// letter drawn anew.
struct RomPicture {
  uint8_t code;
  char32_t point;
};

// Code page 437's Greek letters: at their standard points the package's fonts draw them in a
// style of their own; the ROM's pictures lie at these.
inline constexpr std::array<RomPicture, 11> kRomPictures = {{
    {0xE0, 0x0251},  // α
    {0xE2, 0x1D26},  // Γ
    {0xE3, 0x1D28},  // π
    {0xE4, 0x2211},  // Σ
    {0xE5, 0x01A1},  // σ
    {0xE7, 0x1D1B},  // τ
    {0xE8, 0x0278},  // Φ
    {0xE9, 0x03F4},  // Θ
    {0xEA, 0x2126},  // Ω
    {0xED, 0x2205},  // φ
    {0xEE, 0x2208},  // ε
}};

// The file of `font`, found through fontconfig.
std::string FindFontFile(const PcFont& font);

// Every code page 437 code's character drawn once from the font file at a 16-pixel em,
// unsmoothed, into glyphs of the font's cell size; the codes of `romPictures` from the points
// given there. A file that lacks one of those draws that code from its standard point instead,
// and says so (once, naming every such point) on standard error.
pc::GlyphSet RasteriseFont(const std::string& path, const PcFont& font,
                           std::span<const RomPicture> romPictures = kRomPictures);

// The text mode's font of the VGA's character generator, found and drawn.
pc::GlyphSet LoadTextFont();

}  // namespace host
