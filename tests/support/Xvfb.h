#pragma once
// A private X server for window tests: Xvfb on a display number it picks itself (-displayfd),
// 1280x720x24, launched as a child process and stopped by the destructor. While it runs,
// DISPLAY names it and SDL_AUDIODRIVER is "dummy" (a sound device that plays in real time
// and is never heard).
//
//   static dh::test::Xvfb* x = new dh::test::Xvfb();
//   if (!x->running()) GTEST_SKIP() << x->why();
#include <string>
#include <sys/types.h>

namespace dh::test {

class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return pid_ > 0; }
  /// Why it is not running ("Xvfb is not installed", ...).
  const std::string& why() const { return why_; }
  /// ":N"
  const std::string& display() const { return display_; }
  /// The server's process id (a test that takes the display away kills it).
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_, why_;
};

}  // namespace dh::test
