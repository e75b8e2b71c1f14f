#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>

namespace testing_support {

// No X server could be started here (Xvfb missing or failing): the caller skips what needs one.
struct XServerUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An X server of its own (Xvfb) on a free display, or on `display` (":N") when given, for as long
// as the object lives, so that a window test or measurement neither needs nor disturbs the desktop
// it runs on. It has one screen of `width` x `height` at 24 bits and no window manager.
class PrivateXServer {
 public:
  explicit PrivateXServer(int width = 1280, int height = 1024, std::string display = "");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // The value for DISPLAY, such as ":3".
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
