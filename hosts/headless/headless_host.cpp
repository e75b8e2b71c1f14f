/*
 * Runs a program against a queue of scripted steps. Each Idle call takes steps from the front
 * until one gives a key or stands for an empty poll. An empty queue throws ScriptUsedUp out
 * through the program to Run, which turns it into an outcome. Steps left over when the program
 * returns stay queued for the next Run.
 */
#include "hosts/headless/headless_host.h"

#include "pc/code_page_437.h"
#include "pc/program_end.h"

namespace host {

namespace {

// Thrown out of the program when the script has nothing more to type.
struct ScriptUsedUp {};

}  // namespace

float ScriptedRandom::Next() {
  ++drawn_;
  // Without values the draw still counts, and the remainder by zero below is avoided.
  if (values_.empty()) return 0.0f;
  float value = values_[next_];
  next_ = (next_ + 1) % values_.size();
  return value;
}

// Members are built in the order the class declares them, so console_ must stay declared after the
// PC, the DOS services and the random sources it is given.
HeadlessHost::HeadlessHost(HeadlessSettings settings)
    : settings_(std::move(settings)),
      dos_(settings_.realDos),
      scriptedRandom_(settings_.randomValues
                          ? std::optional<ScriptedRandom>(std::in_place, *settings_.randomValues)
                          : std::nullopt),
      console_(console::Platform{
          pc_, dos_, *this,
          scriptedRandom_ ? static_cast<console::RandomSource&>(*scriptedRandom_) : ownRandom_}) {
  pc_.display.SetDisplayClass(settings_.displayClass);
  if (!settings_.mouseInstalled) pc_.mouse.Remove();
}

HeadlessHost& HeadlessHost::Key(pc::BiosKey key) {
  script_.emplace_back(key);
  return *this;
}

HeadlessHost& HeadlessHost::Keys(std::initializer_list<pc::BiosKey> keys) {
  for (pc::BiosKey key : keys) Key(key);
  return *this;
}

HeadlessHost& HeadlessHost::EmptyPoll() {
  script_.emplace_back(EmptyPollStep{});
  return *this;
}

HeadlessHost& HeadlessHost::EmptyPolls(size_t count) {
  // A queued count of 0 would still cost one empty poll in Idle.
  if (count > 0) script_.emplace_back(EmptyPollStep{count});
  return *this;
}

HeadlessHost& HeadlessHost::Then(std::function<void()> action) {
  script_.emplace_back(std::move(action));
  return *this;
}

void HeadlessHost::Idle(pc::KeyboardBuffer& keyboard) {
  ++idleCalls_;
  while (!script_.empty()) {
    Step step = std::move(script_.front());
    // Taken off before it runs, so an action may itself add steps.
    script_.pop_front();
    if (auto* key = std::get_if<pc::BiosKey>(&step)) {
      keyboard.Push(*key);
      return;
    }
    if (auto* polls = std::get_if<EmptyPollStep>(&step)) {
      // Three polls go back to the front as 2, then 1, so later keys keep waiting.
      if (polls->count > 1) script_.emplace_front(EmptyPollStep{polls->count - 1});
      return;
    }
    // An action does not end the call: the loop goes on to the next step.
    std::get<std::function<void()>>(step)();
  }
  throw ScriptUsedUp{};
}

RunOutcome HeadlessHost::Run(const std::function<void(console::Console&)>& program) {
  try {
    program(console_);
  } catch (const ScriptUsedUp&) {
    return {RunOutcome::Kind::kScriptUsedUp, ""};
  } catch (const pc::ProgramEnd& end) {
    return {RunOutcome::Kind::kProgramEnded, end.report};
  }
  return {RunOutcome::Kind::kReturned, ""};
}

std::string HeadlessHost::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= pc_.display.textColumns(); ++column) {
    pc::AppendCp437AsUtf8(text, Cell(row, column).character);
  }
  return text;
}

std::vector<pc::TextCell> HeadlessHost::Snapshot() const {
  auto cells = pc_.display.Cells();
  return {cells.begin(), cells.end()};
}

}  // namespace host
