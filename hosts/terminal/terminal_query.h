#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// What the terminal answered to the queries sent as the program starts: the parameters of each
// reply as they came (the bytes between `CSI ?` and the final byte), or nothing where no answer
// came.
struct TerminalReplies {
  std::optional<std::string> keyboardFlags;     // kitty's keyboard protocol: `CSI ? flags u`
  std::optional<std::string> deviceAttributes;  // primary device attributes: `CSI ? 62;4;... c`
};

// Asks the terminal on `fd`, which is in raw mode, for kitty's keyboard flags and for its primary
// device attributes, and waits at most `timeout` for the answers. Every terminal answers the
// second query, whether or not it knows the first, and answers in order: the device attributes
// are the fence after which no answer to the first can come. Anything else the terminal sent
// meanwhile (keys typed before the program showed anything) is dropped.
TerminalReplies QueryTerminal(int fd, std::chrono::milliseconds timeout);

// Takes the replies out of `bytes` received so far; true once the device attributes came.
bool ReadReplies(std::string_view bytes, TerminalReplies& replies);

// What the terminal said of its graphics when asked: whether it draws sixels (attribute 4 of
// its primary device attributes) and its cell size in pixels, where it told.
struct GraphicsAnswers {
  bool answered = false;  // the device attributes came back
  bool sixels = false;
  int cellWidthPixels = 0;
  int cellHeightPixels = 0;
  // Whatever came that was no answer: keys typed meanwhile, for the input decoder.
  std::string otherInput;
};

// The cell size in pixels (CSI 16 t), then the primary device attributes (CSI c). Terminals
// answer in order, and every terminal answers the attributes, so their answer ends the wait.
inline constexpr std::string_view kGraphicsQuestions = "\x1b[16t\x1b[c";

// The answers found in what the terminal sent back.
GraphicsAnswers ReadGraphicsAnswers(std::string_view input);

// Asks the terminal on `fd` (already in raw mode) and waits up to `timeout` for its answers.
GraphicsAnswers AskGraphicsQuestions(int fd, std::chrono::milliseconds timeout);

}  // namespace host
