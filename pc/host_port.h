#pragma once

#include <chrono>

#include "pc/keyboard_buffer.h"

namespace pc {

// What the PC asks of the host that shows it to a person (or to a test).
class HostPort {
 public:
  virtual ~HostPort() = default;

  // The program polled an empty keyboard buffer: bring the picture up to date, rest the processor
  // for a short slice or until input arrives, and put what was typed into `keyboard`.
  virtual void Idle(KeyboardBuffer& keyboard) = 0;

  // Whether the error report goes on the screen with its key wait: only when both standard
  // input and output are the terminal the person looks at.
  virtual bool ReportsOnScreen() const = 0;

  // A short wait with the picture up to date, such as the pause before the error report's key wait.
  virtual void Pause(std::chrono::milliseconds duration) = 0;

  // Seconds since local midnight, by the host's clock.
  virtual double SecondsSinceMidnight() const = 0;
};

}  // namespace pc
