#include "bench/saver_output.h"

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

// The pixel lines each sixel image covers on the terminal (from the row of the cursor move before
// it, in cells of 20 pixels as the measurements' terminals have them, and the height in its
// raster attributes), and which frame it is part of.
struct SixelSpan {
  int frame;
  int top;
  int bottom;
};

std::vector<SixelSpan> SixelSpans(std::string_view output) {
  constexpr std::string_view kSixelStart = "H\x1bP0;1;0q\"1;1;";
  constexpr int kCellHeight = 20;
  std::vector<SixelSpan> spans;
  int frame = 0;
  size_t counted = 0;  // frame ends counted up to here
  for (size_t at = output.find(kSixelStart); at != std::string_view::npos;
       at = output.find(kSixelStart, at + 1)) {
    for (size_t end = output.find(kFrameEnd, counted); end != std::string_view::npos && end < at;
         end = output.find(kFrameEnd, end + 1)) {
      ++frame;
      counted = end + 1;
    }
    const size_t move = output.rfind("\x1b[", at);
    if (move == std::string_view::npos) continue;
    const std::vector<int> position = ParseParameters(output.substr(move + 2, at - move - 2));
    const std::string_view attributes = output.substr(at + kSixelStart.size(), 16);
    const std::vector<int> size =
        ParseParameters(attributes.substr(0, attributes.find_first_not_of("0123456789;")));
    if (position.empty() || size.size() < 2) continue;
    const int top = (position[0] - 1) * kCellHeight;
    spans.push_back({frame, top, top + size[1] - 1});
  }
  return spans;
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
  // Only the bubbles scroll, which kitty is asked to do within its image.
  if (output.find("\x1b_G") != std::string_view::npos) {
    return output.find("\x1b_Ga=c,") != std::string_view::npos ? SaverEffect::kBubbles
                                                               : SaverEffect::kCircles;
  }
  // A sixel frame covers what changed: a disc or two of the circles, anywhere, and for the
  // bubbles at least the new one, always on the same line: some line is in most of their frames.
  const std::vector<SixelSpan> spans = SixelSpans(output);
  if (spans.empty()) return SaverEffect::kBubbles;
  int lastLine = 0;
  for (const SixelSpan& span : spans) lastLine = std::max(lastLine, span.bottom);
  std::vector<int> framesOver(static_cast<size_t>(lastLine) + 1, 0);
  std::vector<int> lastFrameOver(framesOver.size(), -1);
  int frames = 0;
  int frameSeen = -1;
  for (const SixelSpan& span : spans) {
    if (span.frame != frameSeen) ++frames;
    frameSeen = span.frame;
    for (int line = span.top; line <= span.bottom; ++line) {
      if (lastFrameOver[line] == span.frame) continue;
      lastFrameOver[line] = span.frame;
      ++framesOver[line];
    }
  }
  const int most = *std::max_element(framesOver.begin(), framesOver.end());
  return 2 * most > frames ? SaverEffect::kBubbles : SaverEffect::kCircles;
}

std::string_view EffectName(SaverEffect effect) {
  return effect == SaverEffect::kCircles ? "circles" : "bubbles";
}

}  // namespace bench
