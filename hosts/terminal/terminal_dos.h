#pragma once

#include <algorithm>
#include <string>

#include "hosts/posix/command_job.h"
#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_loop.h"
#include "hosts/terminal/terminal_session.h"
#include "pc/dos_services.h"

namespace host {

// The DOS services with the terminal handed over to each command: the screen brought up to date,
// the keys read but not acted on dropped, the terminal's normal modes while the child runs, and
// the program's modes, the terminal's size and a full redraw afterwards, whatever the child left.
class TerminalDos : public pc::DosServices {
 public:
  TerminalDos(pc::DosServices& dos, TerminalSession& session, TerminalLoop& loop, pc::Pc& pc)
      : dos_(dos), session_(session), loop_(loop), pc_(pc) {}

  pc::DosError RunCommandLine(std::string_view line) override {
    loop_.Present();
    // The interactive interpreter reads the terminal as a person types at it, so nothing typed
    // ahead for the menu may reach it.
    loop_.DropInputBeforeCommand(line.empty());
    session_.HandOver(pc_.display.cursorRow(), std::min(pc_.display.cursorColumn(), 80));
    // The person's interpreter writes in the terminal's own colours: on a light terminal its
    // lines would stand in strips over the PC's black. Handed a blank screen, it starts on a
    // screen cleared in those colours.
    if (line.empty() && ScreenIsBlank()) {
      std::string clear;
      AppendClearTerminal(clear);
      session_.Write(clear);
    }
    const pc::DosError result = dos_.RunCommandLine(line);
    // Every child of the terminal host is a command's, so whatever of them has ended is reaped.
    ReapOrphansOfJobs();
    session_.TakeBack();
    loop_.RetakeAfterCommand();
    return result;
  }

  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override {
    return dos_.RenameFile(oldName, newName);
  }

 private:
  bool ScreenIsBlank() const {
    const auto cells = pc_.display.Cells();
    return !pc_.display.graphics() && std::ranges::all_of(cells, [&](pc::TextCell cell) {
      return (cell.character == ' ' || cell.character == 0) &&
             cell.attribute == cells.front().attribute;
    });
  }

  pc::DosServices& dos_;
  TerminalSession& session_;
  TerminalLoop& loop_;
  pc::Pc& pc_;
};

}  // namespace host
