#pragma once
// What the fuzz targets share: one headless engine per input on the repository's scenes and
// assets, a throw-away data folder, and the game's classes registered once.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "GameRegistry.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Stores.h"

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

/// A running headless engine with every engine and game class.
struct Game {
  Game() {
    DataFolder::Set(DataDir());
    RegisterGameClasses();
    engine = std::make_unique<Engine>(EngineConfig{Root(), true});
    services = std::make_unique<EngineServices>(*engine);
  }
  ~Game() {
    services.reset();
    engine.reset();
    Stores::Close();
  }
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineServices> services;
};

}  // namespace dh::fuzz
