/*
 * Requires exactly one argument and runs the reader on it in a terminal; any other count exits
 * with 2.
 */
#include <cstdio>
#include <string_view>

#include "companions/reader/reader.h"
#include "hosts/terminal/terminal_host.h"

// browse FILE: the reader.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: browse FILE\n");
    return 2;
  }
  const std::string_view path = argv[1];
  return host::RunOnTerminal([&](console::Console& c) { reader::RunReader(c, path); });
}
