#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/call_site.h"
#include "console/random_source.h"
#include "pc/dos_services.h"
#include "pc/host_port.h"
#include "pc/pc.h"

namespace console {

// What the console services stand on.
struct Platform {
  pc::Pc& pc;
  pc::DosServices& dos;
  pc::HostPort& host;
  RandomSource& random;
};

// The console services: the text screen, the keyboard, commands, renames, chance and time, and
// the one error report of the program. A service that fails ends the program with the report;
// its address is that of the caller, so each failing call site has its own.
class Console {
 public:
  using Where = CallSite;

  explicit Console(Platform platform) : platform_(platform) {}

  // Foreground 0-31 (16-31 blink), background 0-15 (its low three bits count); an omitted colour
  // keeps its value.
  void SetColor(std::optional<int16_t> foreground, std::optional<int16_t> background = std::nullopt,
                Where where = Where::current());
  void LocateCursor(int16_t row, int16_t column, Where where = Where::current());
  void PrintText(std::string_view text, bool newLine);
  void ClearScreen();
  // Never waits: "" with no key waiting, one character, or NUL and the scan code.
  std::string ReadKey();
  int16_t ReadCellAttribute(int16_t row, int16_t column, Where where = Where::current());
  void RunCommand(std::string_view line, Where where = Where::current());
  void RenameFile(std::string_view oldName, std::string_view newName,
                  Where where = Where::current());
  [[noreturn]] void EndProgram();
  void SeedRandom(double seed);
  float RandomUnit();
  float TimeOfDay();
  // The text grid the host's screen has room for now; it changes as the person resizes it.
  pc::TextArea RoomForText() { return platform_.host.RoomForText(); }

  // Ends the program with the error report.
  [[noreturn]] void Fail(pc::DosError error, Where where = Where::current());

  // The TextAttribute that output, clearing and scrolling use now.
  uint8_t CurrentAttribute() const;
  // The colours as last set, so a host that runs a program of its own over this console can give
  // them back afterwards, as a DOS child's end leaves its parent's colours.
  int16_t foreground() const { return foreground_; }
  int16_t background() const { return background_; }
  pc::DisplayAdapter& display() { return platform_.pc.display; }
  pc::MouseDriver& mouse() { return platform_.pc.mouse; }

 private:
  void NewLine();
  void Put(uint8_t character);

  Platform platform_;
  int16_t foreground_ = 7;
  int16_t background_ = 0;
};

}  // namespace console
