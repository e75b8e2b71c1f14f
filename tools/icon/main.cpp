// Draws the program's icon through its own renderer and the PC's font into PNGs of the icon
// theme's sizes: qpl1_icon DIRECTORY writes DIRECTORY/SIZE/apps/qpl1.png for each.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "hosts/desktop/pc_fonts.h"
#include "tools/icon/icon_picture.h"
#include "tools/icon/png_file.h"

namespace {

struct IconSize {
  const char* folder;
  int factor;  // the picture's pixels a side per icon pixel
};

// The picture is 144 pixels a side: whole at 72x72@2 (the 72-pixel size on a screen of double
// density), averaged down for the smaller sizes.
constexpr IconSize kSizes[] = {{"72x72@2", 1}, {"72x72", 2}, {"48x48", 3}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: qpl1_icon DIRECTORY\n", stderr);
    return 2;
  }
  try {
    const pc::IndexedFrame icon = tools::DrawIcon(host::LoadTextFont());
    for (const IconSize& size : kSizes) {
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / size.folder / "apps";
      std::filesystem::create_directories(folder);
      tools::WritePng(folder / "qpl1.png", icon.width / size.factor, icon.height / size.factor,
                      tools::ToRgb(icon, size.factor));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpl1_icon: %s\n", error.what());
    return 1;
  }
  return 0;
}
