#pragma once

#include <string>
#include <vector>

namespace host {

// How a graphics picture reaches the terminal: in pixels through one of the image protocols, or
// as block elements in coloured cells, which every terminal shows.
enum class GraphicsProtocol { kSymbols, kKitty, kIterm2, kSixels };

// What the environment ("NAME=value" entries) tells of the terminal's graphics.
struct GraphicsEnvironment {
  // kitty or iTerm2 where the terminal names itself; symbols otherwise, and always under tmux,
  // which passes no images through.
  GraphicsProtocol protocol = GraphicsProtocol::kSymbols;
  // Sixels are no matter of the environment: a terminal that draws them says so in its device
  // attributes, and its word counts unless a protocol is known already or tmux stands between
  // (it answers for itself, not for the terminal).
  bool sixelsIfAnswered = false;
  // The terminal draws the sextant characters itself rather than taking them from a font, which
  // on most systems lacks them.
  bool drawsSextants = false;
};

GraphicsEnvironment ReadGraphicsEnvironment(const std::vector<std::string>& environment);
// The same for this process's environment.
GraphicsEnvironment ReadGraphicsEnvironment();

}  // namespace host
