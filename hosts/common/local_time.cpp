/*
 * Takes seconds and fraction from one clock reading, so they agree; 01:02:03.5 local gives 3723.5.
 */
#include "hosts/common/local_time.h"

#include <time.h>

namespace host {

double LocalSecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace host
