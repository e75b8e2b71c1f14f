#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/random_source.h"
#include "hosts/browser/browser_loop.h"
#include "hosts/browser/page.h"
#include "pc/dos_services.h"
#include "pc/glyph_set.h"

namespace host {

// What the host gives the DOS services it plays for the program in the page.
struct BrowserDosContext {
  console::Console& console;
  BrowserLoop& loop;
  // Saves the working copy and returns once it is saved: false when it could not be.
  std::function<bool()> saveWorkingCopy;
};

struct BrowserHostOptions {
  // Where the issue the page loads is put (in memory), and below which each issue's working copy
  // is kept (in the browser's storage when there is any).
  std::string issueDirectory = "/issue";
  std::string storageRoot = "/qpl1";
  pc::GlyphSet textFont{};
  // The DOS services the program gets: the page has no processes, so the entry point brings
  // commands of its own.
  std::function<std::unique_ptr<pc::DosServices>(BrowserDosContext)> dos;
  // Another source of chance than the console's own generator, such as a test's sequence.
  console::RandomSource* random = nullptr;
};

// Runs `program` in the page: the issue loaded, its working copy loaded (or made, or taken over
// from the page that kept one issue only) and kept in the browser's storage, a link's article
// opened, the PC's screen drawn on the page's canvas and its keys and pointer fed to the PC.
// Only one tab keeps the issue at a time. When the program ends, its last screen stays, blinking
// as it does, with what ended it said below; the page's rests then end only for a blink.
void RunInBrowser(Page& page, const std::function<void(console::Console&)>& program,
                  BrowserHostOptions options);

}  // namespace host
