#pragma once

#include <memory>

#include "hosts/browser/browser_host.h"
#include "pc/dos_services.h"

namespace app {

// The page's DOS: the interpreter the page plays itself (it has no processes) with the reader
// built in. The one wiring, for the page and for the frames its tests compare it with.
std::unique_ptr<pc::DosServices> MakeBrowserDos(host::BrowserDosContext context);

}  // namespace app
