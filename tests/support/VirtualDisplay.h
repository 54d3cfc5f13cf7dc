#pragma once
// A private Xvfb server for the tests that need a window, so they neither need nor disturb the
// developer's own display.
#include <string>
#include <sys/types.h>

namespace platform_test {

class VirtualDisplay {
 public:
  // Starts Xvfb at the given screen size and points DISPLAY at it. On failure, reason says why.
  bool start(int width, int height, std::string& reason);
  void stop();
  ~VirtualDisplay() { stop(); }
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace platform_test
