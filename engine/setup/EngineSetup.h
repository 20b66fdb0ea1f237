#pragma once
// Everything beyond the core that a running engine needs: the component classes of every
// engine area in the registry, and the systems (physics, navigation, ...) in the loop.
//
//   Engine engine(config);
//   EngineServices services(engine);   // after the Engine, destroyed before it
#include <memory>

#include "engine/core/Engine.h"

namespace dh {

class PhysicsScene;
class NavigationSystem;
namespace render {
class RenderSystem;
}
namespace audio {
class ListenerSystem;
}
namespace settings {
class SettingsSystem;
}

/// Registers the component classes of every engine area (once; safe to call again).
void RegisterAllEngineClasses();

class EngineServices {
 public:
  explicit EngineServices(Engine& engine);
  ~EngineServices();
  EngineServices(const EngineServices&) = delete;
  EngineServices& operator=(const EngineServices&) = delete;

  PhysicsScene& physics() { return *physics_; }
  NavigationSystem& navigation() { return *navigation_; }

 private:
  Engine& engine_;
  std::unique_ptr<PhysicsScene> physics_;
  std::unique_ptr<NavigationSystem> navigation_;
  std::unique_ptr<render::RenderSystem> render_;
  std::unique_ptr<audio::ListenerSystem> listener_;  // the sound heard from the camera that shows
  std::unique_ptr<settings::SettingsSystem> settings_;  // the player's field of view on each scene
};

}  // namespace dh
