/*
 * Builds the bitmap glyphs of the PC's text screen from a font installed on the system. Fontconfig
 * gives the path of the font's file, then FreeType draws one glyph for each code page 437 code in
 * one-bit pixels, which are copied into cells of fixed size. A font that is not found, cannot be
 * opened or lacks a needed character ends in a FontError naming the package to install; a lacking
 * ROM picture only brings a message on standard error. Nothing is kept between calls.
 */
#include "hosts/desktop/pc_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "pc/code_page_437.h"

namespace host {

namespace {

// The fonts are drawn at this em, in pixels: it gives each its ROM's cell size.
constexpr int kEmPixels = 16;

// `why` carries on the sentence after the file name, so it is a predicate without a full stop,
// such as "is not installed".
std::string Missing(const PcFont& font, std::string_view why) {
  return "the PC font " + std::string(font.family) + " (" + std::string(font.fileName) + ") " +
         std::string(why) + ": install the " + std::string(kPcFontsPackage) + " package";
}

// As Unicode names a point: U+ and at least four hexadecimal digits.
std::string CodePointName(char32_t point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Places the glyph in its cell by the baseline: `bitmap_top` counts upwards from it while y counts
// down, so with baseline 12 and `bitmap_top` 10 the first row lands on y = 2. Pixels outside the
// cell are dropped.
void CopyBitmap(const FT_GlyphSlot slot, int baseline, uint8_t code, pc::GlyphSet& glyphs) {
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int y = baseline - slot->bitmap_top + static_cast<int>(row);
    if (y < 0 || y >= glyphs.height()) continue;
    // Rows lie `pitch` bytes apart, which may be more than the width needs; the signed cast keeps
    // a negative pitch from wrapping.
    const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int x = slot->bitmap_left + static_cast<int>(column);
      if (x < 0 || x >= glyphs.width()) continue;
      // Eight pixels a byte, the leftmost in the highest bit: column 10 is byte 1, mask 0x20.
      if (bits[column / 8] & (0x80 >> (column % 8))) glyphs.Light(code, x, y);
    }
  }
}

}  // namespace

std::string FindFontFile(const PcFont& font) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) throw FontError(Missing(font, "cannot be looked up (no fontconfig)"));
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> configOwner(config, FcConfigDestroy);
  const std::string family(font.family);
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
      FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FILE, nullptr), FcObjectSetDestroy);
  // A list, not a match: a match always offers some other font in place of a missing one.
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> found(
      FcFontList(config, pattern.get(), objects.get()), FcFontSetDestroy);
  if (found) {
    for (int i = 0; i < found->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      // Copied, since the pattern owns the string and is freed on return.
      std::string path(reinterpret_cast<const char*>(file));
      if (path.ends_with(font.fileName)) return path;
    }
  }
  throw FontError(Missing(font, "is not installed"));
}

pc::GlyphSet RasteriseFont(const std::string& path, const PcFont& font,
                           std::span<const RomPicture> romPictures) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) throw FontError(Missing(font, "cannot be read"));
  std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), path.c_str(), 0, &rawFace) != 0) {
    throw FontError(Missing(font, "cannot be read from " + path));
  }
  // Declared after the library so that it is closed first: closing the library frees its faces
  // too.
  std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
  if (FT_Set_Pixel_Sizes(face.get(), 0, kEmPixels) != 0) {
    throw FontError(Missing(font, "has no " + std::to_string(kEmPixels) + "-pixel size"));
  }
  // FreeType gives the ascender in 64ths of a pixel: 768 becomes 12.
  const int baseline = static_cast<int>(face->size->metrics.ascender >> 6);

  pc::GlyphSet glyphs(font.width, font.height);
  std::vector<char32_t> lacking;
  for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
    const char32_t character = pc::Cp437ToUnicode(static_cast<uint8_t>(code));
    FT_UInt index = 0;
    // A ROM picture's point goes before the character's standard one. Index 0 means the font has
    // no such glyph, so the lookup below falls back to the standard point.
    for (const RomPicture& picture : romPictures) {
      if (picture.code != code) continue;
      index = FT_Get_Char_Index(face.get(), picture.point);
      if (index == 0) lacking.push_back(picture.point);
    }
    if (index == 0) index = FT_Get_Char_Index(face.get(), character);
    if (index == 0) {
      throw FontError(Missing(font, "in " + path + " lacks " + CodePointName(character)));
    }
    // CopyBitmap reads single bits, so a bitmap in another pixel format is refused. The slot is
    // reused by the next load, hence the copy within this pass.
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0 ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      throw FontError(Missing(font, "in " + path + " cannot draw code " + std::to_string(code)));
    }
    CopyBitmap(face->glyph, baseline, static_cast<uint8_t>(code), glyphs);
  }
  if (!lacking.empty()) {
    std::string points;
    for (char32_t point : lacking) points += (points.empty() ? "" : ", ") + CodePointName(point);
    std::fprintf(stderr,
                 "%s: the PC font %s in %s lacks the ROM's pictures at %s; those letters are "
                 "drawn from their standard points instead\n",
                 program_invocation_short_name, std::string(font.family).c_str(), path.c_str(),
                 points.c_str());
  }
  return glyphs;
}

pc::GlyphSet LoadTextFont() {
  return RasteriseFont(FindFontFile(kVga9x16), kVga9x16);
}

}  // namespace host
