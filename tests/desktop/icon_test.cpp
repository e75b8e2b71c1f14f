// The icon the build draws: the renderer's picture through the PC's font, in PNGs an image
// program reads back pixel for pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop/pc_fonts.h"
#include "pc/palette.h"
#include "tools/icon/icon_picture.h"
#include "tools/icon/png_file.h"

namespace {

namespace fs = std::filesystem;

// The pixels of a picture file as ImageMagick's convert decodes it, 8-bit red, green and blue.
std::optional<std::vector<uint8_t>> DecodedRgb(const fs::path& file, int width, int height) {
  const std::string command = "convert '" + file.string() + "' -depth 8 rgb:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 3) + 1);
  const size_t got = fread(bytes.data(), 1, bytes.size(), pipe);
  if (pclose(pipe) != 0 || got != bytes.size() - 1) return std::nullopt;
  bytes.pop_back();
  return bytes;
}

TEST(Icon, IsTheRenderersPictureOfTheIssuesWindowAndAPngThatReadsBackExactly) {
  if (system("command -v convert >/dev/null") != 0) {
    GTEST_SKIP() << "ImageMagick's convert is missing: scripts/setup --tests installs it";
  }
  const pc::IndexedFrame icon = tools::DrawIcon(host::LoadTextFont());
  ASSERT_EQ(icon.width, 144);
  ASSERT_EQ(icon.height, 144);
  // The red screen at the top left, the cyan frame's corner below it.
  EXPECT_EQ(icon.At(4, 8), 4);
  EXPECT_EQ(icon.At(4, 24), 3);

  const fs::path directory = fs::path(QPL1_TEST_TMP) / ("icon-" + std::to_string(getpid()));
  fs::create_directories(directory);
  for (int factor : {1, 2, 3}) {
    SCOPED_TRACE("a pixel of the icon for " + std::to_string(factor) + " x " +
                 std::to_string(factor) + " of the picture");
    const int side = icon.width / factor;
    const std::vector<uint8_t> rgb = tools::ToRgb(icon, factor);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(side * side * 3));
    const fs::path file = directory / ("icon-" + std::to_string(side) + ".png");
    tools::WritePng(file, side, side, rgb);
    EXPECT_EQ(DecodedRgb(file, side, side), rgb);
  }
  // Whole, a pixel is its PC colour's red, green and blue.
  const std::vector<uint8_t> whole = tools::ToRgb(icon, 1);
  const pc::Rgb corner = pc::kPalette[4];
  EXPECT_EQ((std::vector<uint8_t>{whole[0], whole[1], whole[2]}),
            (std::vector<uint8_t>{corner.red, corner.green, corner.blue}));
  fs::remove_all(directory);
}

TEST(Icon, APictureOfTheWrongSizeIsRefused) {
  EXPECT_THROW(tools::WritePng("/nonexistent/icon.png", 2, 2, std::vector<uint8_t>(5)),
               std::runtime_error);
}

}  // namespace
