#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console.h"
#include "hosts/headless/recording_dos.h"
#include "pc/pc.h"

namespace host {

// A random sequence chosen by a test, repeated from its start when used up.
class ScriptedRandom : public console::RandomSource {
 public:
  explicit ScriptedRandom(std::vector<float> values) : values_(std::move(values)) {}
  void Seed(double seed) override { seeds.push_back(seed); }
  float Next() override;
  // How many values the program has taken so far.
  size_t drawn() const { return drawn_; }
  std::vector<double> seeds;

 private:
  std::vector<float> values_;
  size_t next_ = 0;
  size_t drawn_ = 0;
};

struct HeadlessSettings {
  // Whether the error report goes on the screen with its key wait, as on a terminal.
  bool reportsOnScreen = false;
  double secondsSinceMidnight = 45296.789;  // 12:34:56.789
  // A random sequence instead of the console's own generator.
  std::optional<std::vector<float>> randomValues;
  // Real DOS services to pass commands and renames on to, after recording them.
  pc::DosServices* realDos = nullptr;
  // The display decides which graphics modes can be switched to.
  pc::DisplayClass displayClass = pc::DisplayClass::kVga;
  bool mouseInstalled = true;
};

// How a headless run ended.
struct RunOutcome {
  enum class Kind { kReturned, kScriptUsedUp, kProgramEnded } kind;
  std::string report;  // the error report, when the program ended with one
};

// The PC with no person at it: keys come from a script, one each time the program finds the
// keyboard buffer empty, and the run ends when the script is used up.
class HeadlessHost : public pc::HostPort {
 public:
  explicit HeadlessHost(HeadlessSettings settings = {});

  // The script, in order.
  HeadlessHost& Key(pc::BiosKey key);
  HeadlessHost& Char(char character) {
    return Key(pc::BiosKey::Char(static_cast<uint8_t>(character)));
  }
  HeadlessHost& Extended(uint8_t scanCode) { return Key(pc::BiosKey::Extended(scanCode)); }
  HeadlessHost& Keys(std::initializer_list<pc::BiosKey> keys);
  // One poll that finds no key waiting.
  HeadlessHost& EmptyPoll();
  // `count` polls in a row that find no key waiting.
  HeadlessHost& EmptyPolls(size_t count);
  // Runs between two keys, when the program next finds the buffer empty.
  HeadlessHost& Then(std::function<void()> action);

  RunOutcome Run(const std::function<void(console::Console&)>& program);

  console::Console& console() { return console_; }
  pc::Pc& pc() { return pc_; }
  RecordingDos& dos() { return dos_; }
  ScriptedRandom* scriptedRandom() { return scriptedRandom_ ? &*scriptedRandom_ : nullptr; }
  size_t idleCalls() const { return idleCalls_; }

  // The screen read back.
  const pc::TextCell& Cell(int row, int column) const { return pc_.display.Cell(row, column); }
  // One row's characters as UTF-8, so tests can state screens as text.
  std::string RowText(int row) const;
  std::vector<pc::TextCell> Snapshot() const;
  const pc::DisplayAdapter& display() const { return pc_.display; }
  uint8_t Pixel(int x, int y) const { return pc_.display.Pixel(x, y); }

  // The mouse, for Then steps: the pointer in pixels of the current mode, or no driver at all.
  void MoveMouse(int16_t x, int16_t y) { pc_.mouse.MoveTo(x, y); }
  void RemoveMouse() { pc_.mouse.Remove(); }

  // pc::HostPort
  void Idle(pc::KeyboardBuffer& keyboard) override;
  bool ReportsOnScreen() const override { return settings_.reportsOnScreen; }
  void Pause(std::chrono::milliseconds) override {}
  double SecondsSinceMidnight() const override { return settings_.secondsSinceMidnight; }
  pc::TextArea RoomForText() override { return room_; }

  // The room the host's screen offers, as a resize changes it; 80 x 25 unless a test says.
  void SetRoomForText(pc::TextArea room) { room_ = room; }

 private:
  struct EmptyPollStep {
    size_t count = 1;
  };
  using Step = std::variant<pc::BiosKey, EmptyPollStep, std::function<void()>>;

  HeadlessSettings settings_;
  pc::Pc pc_;
  RecordingDos dos_;
  console::XorshiftRandom ownRandom_;
  std::optional<ScriptedRandom> scriptedRandom_;
  console::Console console_;
  std::deque<Step> script_;
  size_t idleCalls_ = 0;
  pc::TextArea room_;
};

}  // namespace host
