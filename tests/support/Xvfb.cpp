/*
 * Starts an Xvfb child, learns over a pipe which display it picked and points DISPLAY at it. An
 * early return from the constructor leaves pid_ at -1 with a reason in why_, so the destructor has
 * nothing to stop. The environment changes last, after a display number has arrived, so a failed
 * start leaves DISPLAY as it was.
 */
#include "support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace dh::test {

namespace {
std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::filesystem::path p = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}
}  // namespace

Xvfb::Xvfb() {
  std::string exe = FindInPath("Xvfb");
  if (exe.empty()) {
    why_ = "Xvfb is not installed (Debian package xvfb); the window tests need a display";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    why_ = "no pipe for Xvfb's display number";
    return;
  }
  // pipe() sets no close-on-exec flag, so this descriptor number still names the write end in the
  // child after execv.
  std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {exe, "-displayfd", fd, "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // fork and exec rather than posix_spawn, so the server can be told to end with this process
  // (a test that crashes or times out leaves no X server behind).
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  // The parent's copy of the write end has to go, or read() would not see end of file when the
  // child exits early, such as with 127 after a failed execv.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    why_ = "Xvfb cannot be launched";
    return;
  }
  // Xvfb writes its display number, then a newline, once it accepts connections.
  std::string number;
  // The 15 s limit starts again with each chunk read.
  pollfd p{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, size_t(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    why_ = "Xvfb did not report a display";
    return;
  }
  number.erase(number.find('\n'));
  pid_ = pid;
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace dh::test
