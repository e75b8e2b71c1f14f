// Writes the VGA's 9 x 16 text font, as the window host draws it from fonts-pc, as a C++ table:
// qpl1_vga_font FILE.cpp makes the file that defines host::BuiltInTextFont for the web page.
#include <cstdio>
#include <exception>
#include <fstream>

#include "hosts/desktop/pc_fonts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: qpl1_vga_font FILE.cpp\n", stderr);
    return 2;
  }
  try {
    const pc::GlyphSet font = host::LoadTextFont();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Made by qpl1_vga_font from fonts-pc's VGA 9 x 16 font (CC-BY-SA-4.0); do not edit.\n"
           "#include \"hosts/browser/vga_font.h\"\n\n"
           "#include <cstdint>\n\n"
           "namespace host {\n\nnamespace {\n\n"
        << "constexpr int kWidth = " << font.width() << ";\n"
        << "constexpr int kHeight = " << font.height() << ";\n"
        << "// Each code's rows, top first; pixel x of a row is bit (width - 1 - x).\n"
           "constexpr uint16_t kRows[pc::GlyphSet::kCodes * kHeight] = {";
    for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {
      out << "\n   ";
      for (int y = 0; y < font.height(); ++y) {
        out << ' ' << font.Row(static_cast<uint8_t>(code), y) << ',';
      }
    }
    out << "\n};\n\n}  // namespace\n\n"
           "pc::GlyphSet BuiltInTextFont() {\n"
           "  pc::GlyphSet font(kWidth, kHeight);\n"
           "  for (int code = 0; code < pc::GlyphSet::kCodes; ++code) {\n"
           "    for (int y = 0; y < kHeight; ++y) {\n"
           "      font.SetRow(static_cast<uint8_t>(code), y, kRows[code * kHeight + y]);\n"
           "    }\n"
           "  }\n"
           "  return font;\n"
           "}\n\n"
           "}  // namespace host\n";
    out.close();
    if (!out) {
      std::fprintf(stderr, "qpl1_vga_font: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpl1_vga_font: %s\n", error.what());
    return 1;
  }
  return 0;
}
