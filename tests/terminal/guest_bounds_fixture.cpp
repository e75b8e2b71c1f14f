// `qpl1 --guest` with bounds short enough for a test to see them pass:
// qpl1_guest_bounds --guest ISSUE_DIR WITHOUT_KEY_MS IN_ALL_MS
#include <chrono>
#include <cstdlib>

#include "app/guest.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  using std::chrono::milliseconds;
  return app::RunGuest(
      "qpl1", argv[2],
      {.withoutKey = milliseconds(std::atoi(argv[3])), .inAll = milliseconds(std::atoi(argv[4]))});
}
