/*
 * Runs a program and sorts what it throws: program ends are returned, host ends and interrupts
 * rethrown, standard exceptions reported on the console.
 */
#include "hosts/common/run_program.h"

#include <exception>
#include <new>

namespace host {

namespace {

pc::ProgramEnd Report(console::Console& console, pc::DosError error) {
  try {
    console.Fail(error);
  } catch (const pc::ProgramEnd& end) {
    return end;
  }
}

}  // namespace

std::optional<pc::ProgramEnd> RunProgram(const Program& program, console::Console& console) {
  try {
    program(console);
  } catch (const pc::ProgramEnd& end) {
    return end;
  } catch (const HostEnd&) {
    throw;
  } catch (const pc::ProgramInterrupted&) {
    throw;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler must come first to keep its own
    // error.
    return Report(console, pc::DosError::kOutOfMemory);
  } catch (const std::exception&) {
    return Report(console, pc::DosError::kIllegalFunctionCall);
  }
  return std::nullopt;
}

}  // namespace host
