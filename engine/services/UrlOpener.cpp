// Opening an address with the desktop's handler: xdg-open launched with posix_spawnp, the
// address as its one argument (no shell ever sees it); a small thread reaps the child.
#include "engine/services/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/services/HttpClient.h"
#include "platform/Log.h"
#include "platform/Urls.h"

extern char** environ;

namespace dh {
namespace {

std::function<void(const std::string&)>& TestOpener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}

bool Launch(const std::string& address) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("open address '" + address + "': xdg-open cannot be launched (" + std::strerror(rc) + ")");
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

namespace urls {
void SetOpenerForTests(std::function<void(const std::string&)> opener) { TestOpener() = std::move(opener); }
}  // namespace urls

namespace Urls {

bool Open(const std::string& address) {
  std::string why;
  if (!http::CheckAddress(address, why)) {
    Log::Error("open address refused: " + why);
    return false;
  }
  Log::Info("opening " + address);
  if (auto& opener = TestOpener()) {
    opener(address);
    return true;
  }
  return Launch(address);
}

}  // namespace Urls
}  // namespace dh
