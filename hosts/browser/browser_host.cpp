#include "hosts/browser/browser_host.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "hosts/common/demo_issue.h"
#include "hosts/common/run_program.h"
#include "pc/pc.h"
#include "pc/program_end.h"

namespace host {

namespace {

constexpr std::string_view kOpenElsewhere =
    "The issue is open in another tab of this page: it opens here once that tab is closed.";
constexpr std::string_view kNothingKept =
    "This browser keeps no storage for the page (a private window, or no room left): the issue "
    "runs from its built-in copy, and nothing will be kept.";
constexpr std::string_view kNotSaved =
    "The browser's storage could not save the issue: what it kept last stays, and this visit's "
    "changes may not be kept.";
constexpr std::string_view kClearedNotSaved =
    "The browser has cleared the page's storage and cannot save the issue now: nothing of it is "
    "kept, and this visit's changes go when the page is closed.";

// Forwards to the DOS services made once the console they need exists.
class LateDos : public pc::DosServices {
 public:
  pc::DosError RunCommandLine(std::string_view line) override {
    return services->RunCommandLine(line);
  }
  pc::DosError RenameFile(std::string_view oldName, std::string_view newName) override {
    return services->RenameFile(oldName, newName);
  }
  std::unique_ptr<pc::DosServices> services;
};

// Disconnects the page's events from the loop however the program ends.
struct Connection {
  Page& page;
  Connection(Page& page, PageInput& input) : page(page) { page.Connect(&input); }
  ~Connection() { page.Connect(nullptr); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

}  // namespace

void RunInPage(Page& page, const std::function<void(console::Console&)>& program,
               BrowserHostOptions options) {
  if (!page.ClaimIssue()) {
    page.Notice(kOpenElsewhere);
    page.WaitForIssue();
    page.Notice("");
  }
  const bool kept = page.OpenStorage(options.workingCopy);
  if (!kept) page.Notice(kNothingKept);
  const DemoIssue issue = KeepWorkingCopy(options.builtInIssue, options.workingCopy);
  if (!issue.error.empty()) {
    page.ShowEnd(PageEnd::kReport, issue.error);
    return;
  }
  const auto save = [&page, kept] {
    // Without storage there is nothing to save into, and the person has been told.
    if (!kept) return true;
    const SaveOutcome outcome = page.Save();
    if (outcome == SaveOutcome::kSaved) return true;
    page.Notice(outcome == SaveOutcome::kNothingKept ? kClearedNotSaved : kNotSaved);
    return false;
  };
  save();
  std::error_code error;
  std::filesystem::current_path(options.workingCopy, error);
  if (error) {
    page.ShowEnd(PageEnd::kReport, "cannot open the issue's working copy " + options.workingCopy +
                                       ": " + error.message());
    return;
  }

  pc::Pc pc;
  BrowserLoop loop(page, std::move(options.textFont), pc);
  LateDos dos;
  console::XorshiftRandom ownRandom;
  console::Console console(
      {pc, dos, loop, options.random != nullptr ? *options.random : ownRandom});
  dos.services = options.dos({.console = console, .loop = loop, .saveWorkingCopy = save});

  std::string report;
  {
    const Connection connection(page, loop);
    if (const std::optional<pc::ProgramEnd> end = RunProgram(program, console)) {
      report = end->report;
    }
    loop.Present();
  }
  page.ShowEnd(report.empty() ? PageEnd::kFarewell : PageEnd::kReport, report);
  // The farewell banner blinks.
  loop.HoldLastScreen();
}

}  // namespace host
