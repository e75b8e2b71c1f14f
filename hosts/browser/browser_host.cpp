/*
 * Runs a console program in a web page on a working copy of a published issue. The issue is loaded
 * and claimed for this tab before its storage is opened and its working copy filled; only then are
 * the machine, loop, DOS services and console built and the program run. Failures to load or
 * prepare the issue end early with a report, whereas missing storage only brings a notice.
 */
#include "hosts/browser/browser_host.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "hosts/browser/issue_store.h"
#include "hosts/browser/opening_link.h"
#include "hosts/common/demo_issue.h"
#include "hosts/common/run_program.h"
#include "pc/pc.h"
#include "pc/program_end.h"

namespace host {

namespace {

constexpr std::string_view kOpenElsewhere =
    "The issue is open in another tab of this page: it opens here once that tab is closed.";
constexpr std::string_view kNothingKept =
    "This browser keeps no storage for the page (a private window, storage refused or not "
    "answering, or no room left): the issue runs as it was published, and nothing will be kept.";
constexpr std::string_view kDamagedIndex =
    "The issue's index on the server names no working copy this page can keep (it is damaged): "
    "publish the issue again.";
// Shown when a save fails but the outcome is not that nothing is kept; that case has the text
// below.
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
  // Must be set before the first call, since both forwards dereference it unchecked.
  std::unique_ptr<pc::DosServices> services;
};

// Disconnects the page's events from the loop however the program ends.
struct Connection {
  Page& page;
  Connection(Page& page, PageInput& input) : page(page) { page.Connect(&input); }
  ~Connection() { page.Connect(nullptr); }
  // A copy's destructor would disconnect the page while the first connection is still in use.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

}  // namespace

void RunInBrowser(Page& page, const std::function<void(console::Console&)>& program,
                  BrowserHostOptions options) {
  const PageIssue loaded = page.LoadIssue(options.issueDirectory);
  if (!loaded.error.empty()) {
    page.ShowEnd(PageEnd::kReport, loaded.error);
    return;
  }
  const std::optional<IssueStore> store = StoreOfIssue(loaded.key, options.storageRoot);
  if (!store) {
    page.ShowEnd(PageEnd::kReport, std::string(kDamagedIndex));
    return;
  }
  // The claim precedes any use of storage, so a tab that finds the issue taken waits here before
  // touching the working copy.
  if (!page.ClaimIssue(store->tabName)) {
    page.Notice(kOpenElsewhere);
    page.WaitForIssue(store->tabName);
    page.Notice("");
  }
  const bool kept = page.OpenStorage(store->workingCopy);
  if (!kept) page.Notice(kNothingKept);
  const std::filesystem::path former =
      std::filesystem::path(options.storageRoot) / kFormerWorkingCopyName;
  if (kept) {
    // An error while looking counts as not empty, so the former copy is taken over only into a
    // directory known to be empty.
    std::error_code error;
    // Only an issue not kept yet can be the one the former page kept.
    if (std::filesystem::is_empty(store->workingCopy, error) && !error &&
        page.OpenFormerStorage(former.string())) {
      TakeOverFormerCopy(former, options.issueDirectory, store->workingCopy);
    }
  }
  const DemoIssue issue = KeepWorkingCopy(options.issueDirectory, store->workingCopy);
  if (!issue.error.empty()) {
    page.ShowEnd(PageEnd::kReport, issue.error);
    return;
  }
  // Gives false only when a save was tried and failed, after telling the person why. It is also
  // handed to the DOS services below, for saving while the program runs.
  const auto save = [&page, kept] {
    // Without storage there is nothing to save into, and the person has been told.
    if (!kept) return true;
    const SaveOutcome outcome = page.Save();
    if (outcome == SaveOutcome::kSaved) return true;
    page.Notice(outcome == SaveOutcome::kNothingKept ? kClearedNotSaved : kNotSaved);
    return false;
  };
  // A failed first save does not stop the start; its notice is enough.
  save();
  std::error_code error;
  // Relative file names now resolve inside the working copy, which is why it is filled first.
  std::filesystem::current_path(store->workingCopy, error);
  if (error) {
    page.ShowEnd(PageEnd::kReport, "cannot open the issue's working copy " + store->workingCopy +
                                       ": " + error.message());
    return;
  }

  pc::Pc pc;
  BrowserLoop loop(page, std::move(options.textFont), pc);
  // The console needs DOS services and the services need the console, so the console gets this
  // forwarder and the real services are put in afterwards.
  LateDos dos;
  console::XorshiftRandom ownRandom;
  console::Console console(
      {pc, dos, loop, options.random != nullptr ? *options.random : ownRandom});
  dos.services = options.dos({.console = console, .loop = loop, .saveWorkingCopy = save});

  std::string report;
  {
    // The loop is declared outside this block, so it outlives the connection and the page never
    // holds a pointer to a destroyed loop.
    const Connection connection(page, loop);
    // A link's keys wait in the keyboard for the menu, as if pressed before it showed.
    for (const BrowserKey& key : OpeningKeys(page.LinkQuery())) loop.KeyDown(key);
    if (const std::optional<pc::ProgramEnd> end = RunProgram(program, console)) {
      report = end->report;
    }
    loop.Present();
  }
  // No end at all and an end with an empty report both count as a farewell.
  page.ShowEnd(report.empty() ? PageEnd::kFarewell : PageEnd::kReport, report);
  // The farewell banner blinks.
  loop.HoldLastScreen();
}

}  // namespace host
