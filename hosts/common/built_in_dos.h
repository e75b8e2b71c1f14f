#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "hosts/common/reader_to_work.h"
#include "pc/dos_services.h"

namespace host {

// A program the page's command interpreter runs in the page itself, over the same console, as a
// DOS child would run over the same PC. Hosts never include the companions, so the entry point
// hands them in ("browse": the reader).
struct BuiltInProgram {
  // The command's name, matched as DOS matches it, whatever the case.
  std::string name;
  // `args` is the command line after the name and the blanks that follow it.
  std::function<void(console::Console&, std::string_view args)> run;
};

struct BuiltInDosOptions {
  std::vector<BuiltInProgram> programs;
  // Renames a file without ever replacing one: the host's own way, since the page's file system
  // replaces on rename and cannot link where Linux's can refuse to replace.
  NoReplaceRename rename;
  // Called after every rename that changed the working copy, before the rename returns: waits
  // until the working copy is saved, and says false when it could not be. Empty for a working
  // copy that needs no saving.
  std::function<bool()> saveWorkingCopy;
  // What `ver` shows: the program's own name and version.
  std::string version;
};

// DOS's command interpreter and rename for a host that starts no process (the page, the guest):
// the interpreter is played here. `renread` puts the reader's settings back to work as the
// companion does; the name of a built-in program runs it in the page and comes back as from a child
// (the console's colours, text size and cursor as they were); the empty line opens a small session
// at a DOS prompt with a blinking cursor (dir, type, cls, ver, exit, and the built-in programs),
// which `exit` always leaves; anything else is a bad command. The working directory is the current
// one.
//
// A rename never replaces a file (the host's `rename`); its failures are reported as the native
// host's are.
//
// The session shows the display adapter's cursor (DisplayAdapter::cursorVisible): while it is
// visible the host passes it to the renderer (RenderOptions::cursor) and wakes for its blink.
class BuiltInDos : public pc::DosServices {
 public:
  // `console` may still be under construction: it is used only once a command runs.
  BuiltInDos(console::Console& console, BuiltInDosOptions options);

  pc::DosError RunCommandLine(std::string_view line) override;
  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override;

 private:
  // What a line asks for once it is run: the session goes on or ends; a DOS error for the
  // command line's caller.
  struct LineOutcome {
    bool exit = false;
    bool clearedScreen = false;
    pc::DosError error = pc::DosError::kNone;
  };
  LineOutcome RunLine(std::string_view line);
  void PutReaderToWork();
  pc::DosError RunBuiltIn(const BuiltInProgram& program, std::string_view args);
  void TypeFile(std::string_view name);
  void Say(std::string_view line);
  // After a rename: false when the working copy could not be saved (and that was said).
  bool SaveWorkingCopy(std::string_view what);

  console::Console& console_;
  BuiltInDosOptions options_;
};

}  // namespace host
