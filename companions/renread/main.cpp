// renread: makes the reader ready at start by bringing its settings back from rest
// (reader.vol) to work (browse.com) in the current directory. It never replaces a file, and it is
// silent when there is nothing to do.
#include <cstdio>

#include "hosts/common/reader_to_work.h"
#include "hosts/posix/rename_without_replacing.h"

int main() {
  const host::ReaderToWork outcome = host::PutReaderToWork(host::RenameWithoutReplacing);
  if (outcome.failure.empty()) return 0;
  std::fprintf(stderr, "renread: %s\n", outcome.failure.c_str());
  return 1;
}
