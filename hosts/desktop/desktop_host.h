#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "console/random_source.h"
#include "hosts/desktop/desktop_loop.h"

namespace host {

struct DesktopHostOptions {
  // Put first on the PATH of every command the program runs; empty for none.
  std::string companionDirectory{};
  // Where the commands run and the renames happen; empty for the current directory.
  std::string workingDirectory{};
  std::string title = "qpl1";
  // Another source of chance than the console's own generator, such as a test's sequence.
  console::RandomSource* random = nullptr;
  // Other DOS services than Linux's, such as a test's recording ones.
  pc::DosServices* dos = nullptr;
  DesktopLoopSettings loop{};
};

// Runs `program` in a desktop window: the PC's monitor drawn with the PC's own fonts and colours,
// the window's keys and mouse fed to its keyboard and mouse driver, each command on a terminal of
// its own in the window. After an ordinary end the last screen stays up a moment (the farewell
// banner); an error report stays up with its key wait and is written on standard output as
// well, even when the window is closed or its display lost during the report's key wait. Returns
// the process's exit status: 0 when the program ended (through EndProgram, an error report or by
// returning), 1 when no window can be opened or the PC's fonts are missing, 129 when the window
// was closed; a display lost ends the process with 129 where it stands, its command's session
// ended first.
int RunInWindow(const std::function<void(console::Console&)>& program,
                const DesktopHostOptions& options = {});

}  // namespace host
