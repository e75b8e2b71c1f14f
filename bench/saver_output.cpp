#include "bench/saver_output.h"

#include <charconv>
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

// The background that an SGR of the form `0;38;2;r;g;b;48;2;r;g;b` sets, if it is one.
bool ReadBackground(std::string_view parameters, Rgb& background) {
  const std::vector<int> numbers = ParseParameters(parameters);
  constexpr size_t kBackgroundAt = 6;
  if (numbers.size() != 11 || numbers[kBackgroundAt] != 48 || numbers[kBackgroundAt + 1] != 2) {
    return false;
  }
  background = {numbers[kBackgroundAt + 2], numbers[kBackgroundAt + 3], numbers[kBackgroundAt + 4]};
  return true;
}

// How many bytes a UTF-8 character with this lead byte takes.
size_t CharacterLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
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
        if (output[end] == 'm') ReadBackground(output.substr(at + 2, end - at - 2), background);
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

std::string_view EffectName(SaverEffect effect) {
  return effect == SaverEffect::kCircles ? "circles" : "bubbles";
}

}  // namespace bench
