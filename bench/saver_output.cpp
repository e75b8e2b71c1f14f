#include "bench/saver_output.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

namespace {

constexpr char kEsc = '\x1b';
// A frame ends by resetting the colours; the clear before the first frame starts with the same
// reset and goes on with the cursor's trip home.
constexpr std::string_view kFrameEnd = "\x1b[0m";
constexpr std::string_view kClearContinues = "\x1b[H";
// Filled discs make a good part of the painted cells solid; outlines next to none.
constexpr double kLeastSolidShareOfCircles = 0.15;

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool Black() const { return red == 0 && green == 0 && blue == 0; }
};

std::vector<int> ParseParameters(std::string_view text) {
  std::vector<int> numbers;
  while (!text.empty()) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    numbers.push_back(error == std::errc() ? value : 0);
    const size_t separator = text.find(';');
    if (separator == std::string_view::npos) break;
    text.remove_prefix(separator + 1);
  }
  return numbers;
}

// The background after an SGR: 0 (or no parameter) resets it to black, the terminal's own in
// the measurements; 48;2;r;g;b sets it; the foreground's 38;2;r;g;b and palette entries go by.
void ApplySgr(std::string_view parameters, Rgb& background) {
  constexpr int kRgbForeground = 38;
  constexpr int kRgbBackground = 48;
  constexpr int kRgbFollows = 2;
  constexpr int kPaletteFollows = 5;
  const std::vector<int> numbers = ParseParameters(parameters);
  if (numbers.empty()) background = {};
  for (size_t at = 0; at < numbers.size(); ++at) {
    const int parameter = numbers[at];
    if (parameter == 0) {
      background = {};
    } else if ((parameter == kRgbForeground || parameter == kRgbBackground) &&
               at + 4 < numbers.size() && numbers[at + 1] == kRgbFollows) {
      if (parameter == kRgbBackground) {
        background = {numbers[at + 2], numbers[at + 3], numbers[at + 4]};
      }
      at += 4;
    } else if ((parameter == kRgbForeground || parameter == kRgbBackground) &&
               at + 2 < numbers.size() && numbers[at + 1] == kPaletteFollows) {
      at += 2;  // a palette entry: no 24-bit colour to read
    }
  }
}

// How many bytes a UTF-8 character with this lead byte takes.
size_t CharacterLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// A kitty picture's pixels as PC colour numbers, line by line.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::string DecodeBase64(std::string_view text) {
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (char digit : text) {
    int value;
    if (digit >= 'A' && digit <= 'Z') {
      value = digit - 'A';
    } else if (digit >= 'a' && digit <= 'z') {
      value = digit - 'a' + 26;
    } else if (digit >= '0' && digit <= '9') {
      value = digit - '0' + 52;
    } else if (digit == '+') {
      value = 62;
    } else if (digit == '/') {
      value = 63;
    } else {
      continue;  // padding
    }
    group = group << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>(group >> bits & 0xFF));
    }
  }
  return bytes;
}

uint32_t BigEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Whether kitty's control data ("a=T,f=100,...") holds `key` ("a=T").
bool HasKey(std::string_view keys, std::string_view key) {
  while (true) {
    const size_t comma = keys.find(',');
    if (keys.substr(0, comma) == key) return true;
    if (comma == std::string_view::npos) return false;
    keys.remove_prefix(comma + 1);
  }
}

// The data of the last whole image in kitty's commands: the payloads from its `a=T` to `m=0`.
std::optional<std::string> LastKittyImage(std::string_view output) {
  std::optional<std::string> last;
  std::string image;
  bool inImage = false;
  for (size_t at = output.find("\x1b_G"); at != std::string_view::npos;
       at = output.find("\x1b_G", at + 1)) {
    const size_t end = output.find("\x1b\\", at);
    if (end == std::string_view::npos) break;
    const std::string_view body = output.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    const std::string_view keys = body.substr(0, semicolon);
    if (HasKey(keys, "a=T")) {
      inImage = true;
      image.clear();
    }
    if (!inImage || semicolon == std::string_view::npos) continue;
    image += body.substr(semicolon + 1);
    if (HasKey(keys, "m=0")) {
      last = DecodeBase64(image);
      inImage = false;
    }
  }
  return last;
}

// The PNG as the terminal host writes it: 4-bit palette indices, every line unfiltered.
std::optional<IndexedPicture> ReadIndexedPng(std::string_view png) {
  constexpr size_t kSignature = 8;
  IndexedPicture picture;
  std::string deflated;
  for (size_t at = kSignature; at + 12 <= png.size();) {
    const uint32_t length = BigEndian(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) return std::nullopt;
    const std::string_view data = png.substr(at + 8, length);
    if (type == "IHDR") {
      picture.width = static_cast<int>(BigEndian(data, 0));
      picture.height = static_cast<int>(BigEndian(data, 4));
      if (data[8] != 4 || data[9] != 3) return std::nullopt;
    } else if (type == "IDAT") {
      deflated += data;
    }
    at += 12 + length;
  }
  const size_t lineBytes = 1 + (static_cast<size_t>(picture.width) + 1) / 2;
  std::vector<uint8_t> lines(lineBytes * static_cast<size_t>(picture.height));
  uLongf size = static_cast<uLongf>(lines.size());
  if (picture.width <= 0 ||
      uncompress(lines.data(), &size, reinterpret_cast<const Bytef*>(deflated.data()),
                 static_cast<uLong>(deflated.size())) != Z_OK ||
      size != lines.size()) {
    return std::nullopt;
  }
  picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* line = &lines[lineBytes * static_cast<size_t>(y)];
    if (line[0] != 0) return std::nullopt;
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t pair = line[1 + x / 2];
      picture.pixels.push_back(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
    }
  }
  return picture;
}

// Of the painted pixels, the share whose right and lower neighbours have their colour.
double SolidShare(const IndexedPicture& picture) {
  long painted = 0;
  long solid = 0;
  for (int y = 0; y + 1 < picture.height; ++y) {
    for (int x = 0; x + 1 < picture.width; ++x) {
      const uint8_t color = picture.At(x, y);
      if (color == 0) continue;
      ++painted;
      if (picture.At(x + 1, y) == color && picture.At(x, y + 1) == color) ++solid;
    }
  }
  return painted == 0 ? 0 : static_cast<double>(solid) / static_cast<double>(painted);
}

// The heights of the sixel images in order, from their raster attributes.
std::vector<int> SixelHeights(std::string_view output) {
  constexpr std::string_view kSixelStart = "\x1bP0;1;0q\"1;1;";
  std::vector<int> heights;
  for (size_t at = output.find(kSixelStart); at != std::string_view::npos;
       at = output.find(kSixelStart, at + 1)) {
    const std::string_view attributes = output.substr(at + kSixelStart.size(), 16);
    const std::vector<int> numbers =
        ParseParameters(attributes.substr(0, attributes.find_first_not_of("0123456789;")));
    if (numbers.size() >= 2) heights.push_back(numbers[1]);
  }
  return heights;
}

}  // namespace

SaverOutputSummary SummariseSaverOutput(std::string_view output) {
  SaverOutputSummary summary;
  Rgb background;
  size_t at = 0;
  while (at < output.size()) {
    if (output[at] == kEsc) {
      if (output.substr(at).starts_with(kFrameEnd) &&
          !output.substr(at + kFrameEnd.size()).starts_with(kClearContinues)) {
        ++summary.frames;
      }
      if (at + 1 < output.size() && output[at + 1] == '[') {
        size_t end = at + 2;
        while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) ++end;
        if (end == output.size()) break;
        if (output[end] == 'm') ApplySgr(output.substr(at + 2, end - at - 2), background);
        at = end + 1;
      } else {
        at += 2;
      }
      continue;
    }
    const auto lead = static_cast<unsigned char>(output[at]);
    if (lead == ' ' && !background.Black()) ++summary.solidCells;
    if (lead >= 0x80) ++summary.symbolCells;
    at += CharacterLength(lead);
  }
  return summary;
}

SaverEffect EffectShown(const SaverOutputSummary& summary) {
  const long painted = summary.solidCells + summary.symbolCells;
  if (painted == 0) return SaverEffect::kBubbles;
  const double solidShare = static_cast<double>(summary.solidCells) / static_cast<double>(painted);
  return solidShare >= kLeastSolidShareOfCircles ? SaverEffect::kCircles : SaverEffect::kBubbles;
}

SaverEffect EffectOfPixelFrames(std::string_view output) {
  // Discs cover the inside of what they paint, outlines one or two pixels of it.
  constexpr double kLeastSolidShareOfDiscs = 0.5;
  if (const std::optional<std::string> png = LastKittyImage(output)) {
    const std::optional<IndexedPicture> picture = ReadIndexedPng(*png);
    if (picture && SolidShare(*picture) >= kLeastSolidShareOfDiscs) return SaverEffect::kCircles;
    return SaverEffect::kBubbles;
  }
  const std::vector<int> heights = SixelHeights(output);
  if (heights.empty()) return SaverEffect::kBubbles;
  const int whole = *std::max_element(heights.begin(), heights.end());
  const auto wholeFrames = std::count(heights.begin(), heights.end(), whole);
  return 2 * wholeFrames > static_cast<long>(heights.size()) ? SaverEffect::kBubbles
                                                             : SaverEffect::kCircles;
}

std::string_view EffectName(SaverEffect effect) {
  return effect == SaverEffect::kCircles ? "circles" : "bubbles";
}

}  // namespace bench
