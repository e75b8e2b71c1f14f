#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// kitty's images, shown under two ids in turn: each frame places the new picture before it
// deletes the one before (with its data), so the terminal never shows a moment without one.
class KittyImages {
 public:
  // Places `png` at the cursor, scaled to columns x rows cells, the cursor left where it is.
  void AppendFrame(std::string& out, std::string_view png, int columns, int rows);
  // Takes our pictures off the terminal: kitty keeps them over the text otherwise.
  void AppendLeave(std::string& out);

 private:
  static constexpr std::array<int, 2> kIds = {3615, 3616};
  std::optional<size_t> shown_;  // which of the ids is on the terminal
};

// iTerm2's inline image at the cursor, scaled to columns x rows cells.
void AppendIterm2Image(std::string& out, std::string_view png, int columns, int rows);

}  // namespace host
