#pragma once
// Where a fuzz target finds the repository's files, and a throw-away data folder of its own.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace dh::fuzz {

/// The folder holding scenes/ and assets/ (DREADHOUSE_ROOT overrides the source tree).
inline std::string Root() {
  if (const char* r = std::getenv("DREADHOUSE_ROOT"); r && *r) return r;
  return DREADHOUSE_SOURCE_ROOT;
}

/// A data folder of this process, emptied at exit.
inline const std::string& DataDir() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path p = base / ("dreadhouse-fuzz-" + std::to_string(getpid()));
    fs::create_directories(p);
    static struct Cleanup {
      fs::path p;
      ~Cleanup() {
        std::error_code ec;
        fs::remove_all(p, ec);
      }
    } cleanup{p};
    return p.string();
  }();
  return dir;
}

}  // namespace dh::fuzz
