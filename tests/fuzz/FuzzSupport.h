#pragma once
// What the fuzz targets that play what they load share: one headless engine per input on the
// repository's scenes and assets, with the game's classes registered once.
#include <memory>

#include "FuzzDataDir.h"
#include "GameRegistry.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Stores.h"

namespace dh::fuzz {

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
