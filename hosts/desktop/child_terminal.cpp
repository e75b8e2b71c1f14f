#include "hosts/desktop/child_terminal.h"

namespace host {

namespace {

// The most one Pump takes, so a child that writes without end still lets the host draw and read
// keys between the pumps: 4 KiB of bare new lines, libvterm's dearest case (each one scrolls the
// screen), take about 4 ms.
constexpr size_t kPumpLimit = 4 * 1024;

}  // namespace

std::unique_ptr<ChildTerminal> ChildTerminal::Start(std::string_view commandLine,
                                                    const ChildTerminalSettings& settings,
                                                    pc::DosError& error) {
  ChildCommand command = MakeChildCommand(commandLine, settings.companionDirectory);
  std::unique_ptr<PtyChild> child =
      PtyChild::Start(command, settings.workingDirectory,
                      {.rows = ChildScreen::kRows, .columns = ChildScreen::kColumns}, error);
  if (!child) return nullptr;
  return std::unique_ptr<ChildTerminal>(new ChildTerminal(std::move(child)));
}

bool ChildTerminal::Pump() {
  if (ended_) return false;
  // The exit is looked for first: what the child wrote before it is in the terminal by then, so
  // a drained terminal after it means all of it is on the screen.
  bool exited = child_->Reap();
  std::string output;
  PtyChild::ReadResult read = child_->Read(output, kPumpLimit);
  bool changed = screen_.Feed(output);
  SendInput();  // answers to what the child asked of its terminal
  ended_ = exited && read.drained;
  return changed;
}

void ChildTerminal::PressKey(keys::NamedKey key, KeyModifiers modifiers) {
  screen_.PressKey(key, modifiers);
  SendInput();
}

void ChildTerminal::TypeCharacter(char32_t character, KeyModifiers modifiers) {
  screen_.TypeCharacter(character, modifiers);
  SendInput();
}

void ChildTerminal::SendInput() {
  std::string input = screen_.TakeInput();
  if (!input.empty() && !ended_) child_->Write(input);
}

}  // namespace host
