#pragma once

#include <functional>
#include <optional>

#include "console/console.h"
#include "pc/program_end.h"

namespace host {

// What a host throws to end the program its own way (its terminal gone, its window closed or
// lost): RunProgram lets it through to the host, which decides the exit status.
struct HostEnd {};

using Program = std::function<void(console::Console&)>;

// Runs `program` on `console` until it ends, the one end every host shares. Its own end
// (EndProgram, or an error report) is returned, nothing when it just returns. An exception nothing
// caught becomes the PC's report, as a failing call's does (out of memory for an allocation that
// failed, an illegal function call for any other fault), shown with its key wait where the host
// shows reports: the same in every host. A host's end (HostEnd) and an interrupt at the host's
// notice (pc::ProgramInterrupted) pass through.
std::optional<pc::ProgramEnd> RunProgram(const Program& program, console::Console& console);

}  // namespace host
