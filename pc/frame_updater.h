#pragma once

#include <cstdint>

#include "pc/display_adapter.h"
#include "pc/display_renderer.h"
#include "pc/picture_damage.h"
#include "pc/text_row_damage.h"

namespace pc {

// The monitor's picture as a host keeps it, brought up to date by drawing only what changed: the
// text rows that look different (TextRowDamage), or in a graphics mode the pixels the display
// adapter marked (PictureDamage). What an update touched is itself a PictureDamage over the
// frame, so a host uploads or compares just those lines.
class FrameUpdater {
 public:
  explicit FrameUpdater(const DisplayRenderer& renderer) : renderer_(renderer) {}

  // Brings frame() up to date with `display` (or with options.overlay, a child's terminal, drawn
  // instead of it) and takes the display adapter's record of changed pixels.
  void Update(DisplayAdapter& display, const RenderOptions& options);
  // The next Update draws the whole picture.
  void Forget();

  const IndexedFrame& frame() const { return frame_; }
  // The frame's lines the last Update drew: every line when the picture changed size.
  const PictureDamage& changed() const { return changed_; }
  // How many pixels the last Update drew.
  uint64_t pixelsDrawn() const { return pixelsDrawn_; }

 private:
  enum class Source { kNone, kText, kPixels };

  void UpdateText(std::span<const TextCell> cells, TextArea grid, const RenderOptions& options);
  void UpdatePixels(DisplayAdapter& display);
  // Marks the whole frame changed when it took another size (or another source) than before.
  bool Resized(int width, int height, Source source);

  const DisplayRenderer& renderer_;
  IndexedFrame frame_;
  Source source_ = Source::kNone;
  TextRowDamage rows_;
  PictureDamage changed_;
  uint64_t pixelsDrawn_ = 0;
};

}  // namespace pc
