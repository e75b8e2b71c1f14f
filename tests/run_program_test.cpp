// The one end every host shares: the program's own end handed back, an exception nothing caught
// turned into the PC's report (shown with its key wait), a host's own end let through.
#include "hosts/common/run_program.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "hosts/headless/headless_host.h"

namespace {

struct HostsOwnEnd : host::HostEnd {};

TEST(RunProgram, AnExceptionNothingCaughtBecomesThePcsReport) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string report;
  };
  const Case cases[] = {
      {"a fault", [] { throw std::runtime_error("a vector index out of range"); },
       "Illegal function call in module QPL1"},
      {"an allocation that failed", [] { throw std::bad_alloc(); }, "Out of memory in module QPL1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    host::HeadlessSettings settings;
    settings.reportsOnScreen = true;
    host::HeadlessHost headless(settings);
    headless.Char(' ');  // the report's key wait
    const std::optional<pc::ProgramEnd> end = host::RunProgram(
        [&](console::Console& console) {
          console.PrintText("drawing", true);
          test.fault();
        },
        headless.console());
    ASSERT_TRUE(end.has_value());
    EXPECT_NE(end->report.find(test.report), std::string::npos) << end->report;
    EXPECT_NE(end->report.find("at address"), std::string::npos) << end->report;
    // Shown on the screen below what the program drew, with the PC's key wait, which took the key.
    EXPECT_EQ(headless.RowText(1).substr(0, 7), "drawing");
    EXPECT_NE(headless.RowText(3).find(test.report), std::string::npos) << headless.RowText(3);
    EXPECT_NE(headless.RowText(5).find("Hit any key"), std::string::npos) << headless.RowText(5);
    EXPECT_GT(headless.idleCalls(), 0u) << "no key wait";
  }
}

TEST(RunProgram, TheProgramsOwnEndIsHandedBackAndAHostsEndPassesThrough) {
  host::HeadlessHost headless;
  const std::optional<pc::ProgramEnd> ended =
      host::RunProgram([](console::Console& console) { console.EndProgram(); }, headless.console());
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->report, "");
  EXPECT_FALSE(host::RunProgram([](console::Console&) {}, headless.console()).has_value());
  EXPECT_THROW(host::RunProgram([](console::Console&) { throw HostsOwnEnd{}; }, headless.console()),
               HostsOwnEnd);
  EXPECT_THROW(host::RunProgram([](console::Console&) { throw pc::ProgramInterrupted{}; },
                                headless.console()),
               pc::ProgramInterrupted);
}

}  // namespace
