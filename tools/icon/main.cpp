// Draws the program's icon through its own renderer and the PC's font into PNGs of the icon
// theme's sizes: qpl1_icon DIRECTORY writes DIRECTORY/SIZE/apps/qpl1.png for each, and
// qpl1_icon --web DIRECTORY the web page's DIRECTORY/icon-192.png and icon-512.png.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// The web page's sizes: the picture at a whole multiple, on black (the page's background) round
// it, which keeps the picture inside the round mask some launchers cut icons with.
struct WebIconSize {
  int side;
  int factor;  // icon pixels a side per picture pixel
};
constexpr WebIconSize kWebSizes[] = {{192, 1}, {512, 3}};

std::vector<uint8_t> OnBlack(const std::vector<uint8_t>& rgb, int width, int side, int factor) {
  std::vector<uint8_t> out(static_cast<size_t>(side) * side * 3, 0);
  const int margin = (side - width * factor) / 2;
  for (int y = 0; y < width * factor; ++y) {
    for (int x = 0; x < width * factor; ++x) {
      const size_t from = (static_cast<size_t>(y / factor) * width + x / factor) * 3;
      const size_t to = (static_cast<size_t>(y + margin) * side + x + margin) * 3;
      for (int c = 0; c < 3; ++c) out[to + c] = rgb[from + c];
    }
  }
  return out;
}

void WriteWebIcons(const pc::IndexedFrame& icon, const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  const std::vector<uint8_t> rgb = tools::ToRgb(icon, 1);
  for (const WebIconSize& size : kWebSizes) {
    tools::WritePng(directory / ("icon-" + std::to_string(size.side) + ".png"), size.side,
                    size.side, OnBlack(rgb, icon.width, size.side, size.factor));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::string_view(argv[1]) == "--web";
  if (argc != 2 && !web) {
    std::fputs("usage: qpl1_icon [--web] DIRECTORY\n", stderr);
    return 2;
  }
  try {
    const pc::IndexedFrame icon = tools::DrawIcon(host::LoadTextFont());
    if (web) {
      WriteWebIcons(icon, argv[2]);
      return 0;
    }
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
