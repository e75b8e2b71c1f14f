#include "hosts/terminal/terminal_host.h"

namespace host {

int RunOnTerminal(const std::function<void(console::Console&)>&) { return 1; }

}  // namespace host
