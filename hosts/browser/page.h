#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/browser/browser_keys.h"
#include "pc/display_renderer.h"

namespace host {

// Where the page's events go: the host's loop while the program runs.
class PageInput {
 public:
  virtual ~PageInput() = default;
  // A key pressed: true when the program takes it, so that the page keeps it from the browser.
  virtual bool KeyDown(const BrowserKey& key) = 0;
  // Text typed into the page's text input (a composed character, a phone's keyboard).
  virtual void Text(std::string_view utf8) = 0;
  // The pointer over the picture, as fractions of its width and height.
  virtual void PointerAt(double x, double y) = 0;
};

// How the program's run in the page ended, for what the page says below the screen.
enum class PageEnd {
  kFarewell,  // a confirmed quit: the farewell screen stays
  kReport,    // an error report: its screen stays and its text is written out as well
};

// How a save of the working copy went.
enum class SaveOutcome {
  kSaved,
  kLastSaveKept,  // not saved: the browser keeps the last complete save
  kNothingKept,   // not saved, and the browser has cleared what it kept before
};

// The issue the page was published with, as the page loaded it.
struct PageIssue {
  std::string key{};    // what its working copy is kept under (a digest of its articles and help)
  std::string error{};  // why it could not be loaded, for a person; empty on success
};

// What the browser host asks of the web page that shows it. The one implementation that speaks to
// JavaScript is page_bridge_emscripten.cpp; tests pass a fake, so the host builds and runs
// natively.
class Page {
 public:
  virtual ~Page() = default;

  // Where the events go from now on; nullptr for nowhere (the page then takes no keys).
  virtual void Connect(PageInput* input) = 0;

  // The picture's lines [firstLine, firstLine + lineCount) of `frame`, in the PC's colours. A
  // frame of another size than the last one (a mode change) comes whole.
  virtual void ShowLines(const pc::IndexedFrame& frame, int firstLine, int lineCount) = 0;
  // The text screen's characters (ScreenText) whenever they change, for a screen reader; empty
  // over a graphics picture.
  virtual void ShowText(std::string_view text) = 0;
  // What a screen reader says of a change a person sees (a new screen's title, the highlight
  // moved), politely, after what it is saying; each replaces the last.
  virtual void Announce(std::string_view news) = 0;
  // Over a graphics mode's picture the pointer is the program's and hidden; the page reports its
  // moves only then.
  virtual void SetPointerOwned(bool owned) = 0;
  // Whether the program reads typed text (a DOS prompt shows its cursor): the page's text input
  // then has the focus, so that dead keys and input methods compose into it. Elsewhere it has
  // not, since a focused input costs the page its caret's wake-ups.
  virtual void SetTextEntry(bool on) = 0;
  // Gives the page back to the browser until something for the program comes (a key, text, a
  // pointer move) or `timeout` passes; without a timeout, only something for the program ends it.
  // What came is handed over through the host's input, not here.
  virtual void Rest(std::optional<std::chrono::milliseconds> timeout) = 0;

  // Writes the issue's files (published beside the page) into `directory`, in memory.
  virtual PageIssue LoadIssue(std::string_view directory) = 0;
  // The query of the page's address ("?read=3"), which may open an article at once.
  virtual std::string LinkQuery() = 0;

  // Whether this tab may keep the issue: no other tab of the page has the claim `name` (one per
  // issue). When another has, WaitForIssue waits until that tab lets it go.
  virtual bool ClaimIssue(std::string_view name) = 0;
  virtual void WaitForIssue(std::string_view name) = 0;
  // Loads the saved working copy into `directory` from the browser's storage; false when there is
  // no storage to keep it in (a private window, no quota, a refused claim), the directory then
  // stays in memory only.
  virtual bool OpenStorage(std::string_view directory) = 0;
  // Loads a working copy an earlier page kept into `directory`, only when the browser has one:
  // false, and nothing made in the storage, when it has not. Never saved to.
  virtual bool OpenFormerStorage(std::string_view directory) = 0;
  // Saves the working copy and returns once the save has completed.
  virtual SaveOutcome Save() = 0;

  // A line for the person below the screen (nothing kept, another tab), kept until replaced.
  virtual void Notice(std::string_view text) = 0;
  // The program has ended: the last screen stays, with `text` (the error report, or nothing)
  // written below it and a way to open the issue again.
  virtual void ShowEnd(PageEnd end, std::string_view text) = 0;
};

}  // namespace host
