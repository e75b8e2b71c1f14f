#pragma once

#include "hosts/browser/page.h"

namespace host {

// The web page the program runs in, spoken to through JavaScript (the page's site/page.js).
Page& BrowserPage();

}  // namespace host
