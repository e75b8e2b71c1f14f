#pragma once

namespace host {

// Seconds since midnight by the system's clock in the local time zone, to the nanosecond.
double LocalSecondsSinceMidnight();

}  // namespace host
