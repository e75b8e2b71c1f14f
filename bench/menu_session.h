#pragma once

#include <filesystem>
#include <string>

#include "tests/support/pty_terminal.h"

namespace bench {

using testing_support::PtyTerminal;
using Clock = PtyTerminal::Clock;

// How the terminal shows the saver's pictures: as symbols, or in pixels as kitty (it names itself
// in TERM) or a terminal that draws sixels (it says so when asked), both with cells of 9 x 20
// pixels.
enum class PictureTerminal { kSymbols, kKitty, kSixels };

// The shell on a pseudo-terminal of the given size, in a scratch directory of its own, in a
// 24-bit colour UTF-8 terminal, with a command interpreter that does nothing (so `renread` at
// start and every command return at once).
class MenuSession {
 public:
  MenuSession(const std::string& qpl1, int columns, int rows,
              PictureTerminal pictures = PictureTerminal::kSymbols);
  ~MenuSession();
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  // Starts the shell; how long until the last byte of its first whole menu arrived.
  Clock::duration Start();
  // Reads until the whole menu has been drawn again after output position `from`; when its last
  // byte arrived.
  Clock::time_point AwaitMenu(size_t from);

  PtyTerminal& pty() { return pty_; }
  // The command interpreter of the next Start (/bin/true unless set): one that gives the `r`
  // session a prompt, "SESSION> ", to wait for.
  void SetInterpreter(std::string interpreter) { interpreter_ = std::move(interpreter); }
  // Whether the next Start says 24-bit colour in COLORTERM (it does unless set): without it the
  // shell asks the terminal at start what colours it draws.
  void SetColorTermSaysTrueColor(bool says) { colorTermSaysTrueColor_ = says; }

 private:
  std::string qpl1_;
  std::filesystem::path directory_;
  PictureTerminal pictures_;
  std::string interpreter_ = "/bin/true";
  bool colorTermSaysTrueColor_ = true;
  PtyTerminal pty_;
};

// Where the whole text screen is drawn afresh (the terminal cleared first), the last time
// at or after `from`: the start of that full redraw.
size_t LastFullRedraw(const std::string& output, size_t from);

}  // namespace bench
