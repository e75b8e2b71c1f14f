#pragma once

#include <string_view>

namespace bench {

// What the screen saver's frames showed, read back from the bytes the terminal host wrote while
// it ran: its symbol frames in 24-bit colour.
struct SaverOutputSummary {
  int frames = 0;
  // Cells painted in one colour other than black: the inside of a filled disc.
  long solidCells = 0;
  // Cells painted with a block or sextant symbol: an edge or a line through the cell.
  long symbolCells = 0;
};

SaverOutputSummary SummariseSaverOutput(std::string_view output);

// The saver chooses its effect at random. The circles effect fills every circle it draws, the
// bubbles effect draws outlines only, so the share of solid cells among the painted ones tells
// which one ran.
enum class SaverEffect { kCircles, kBubbles };

SaverEffect EffectShown(const SaverOutputSummary& summary);
std::string_view EffectName(SaverEffect effect);

// The same for frames in pixels, which tell it as plainly as the rate they come at does not (a
// busy machine slows both effects): only the bubbles scroll, which kitty is asked to do within
// its image, and a sixel frame covers what changed, which the scroll makes nearly the whole
// picture every time and a new disc seldom does.
SaverEffect EffectOfPixelFrames(std::string_view output);

}  // namespace bench
