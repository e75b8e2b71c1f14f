#pragma once

namespace host {

// How long the terminal may take none of what is written before the rest is given up on: one that
// nobody reads (a frozen remote login) fills up, and an end that waited for it would never come.
// The bound of the ends' writes (hosts/common/write_fully.h).
inline constexpr int kTerminalStallMilliseconds = 1000;

}  // namespace host
