#pragma once
// The navigation of the running engine: bakes the scene's mesh when it loads (from colliders
// marked navigationStatic, with every NavMeshObstacle carved in as a door), keeps the
// NavMeshAgent components on the crowd and moves their objects each frame.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavWorld.h"
#include "platform/Navigation.h"

namespace dh {

class NavigationSystem final : public EngineSystem {
 public:
  NavigationSystem();
  ~NavigationSystem() override;
  static NavigationSystem* Current();

  nav::NavWorld& world() { return *world_; }
  nav::BakeSettings& bakeSettings() { return settings_; }

  /// Bakes the mesh from the live scene now (done by itself when a scene loads).
  bool Bake();

  // EngineSystem
  void BeginFrame() override;
  void SceneLoaded() override;
  void SceneUnloading() override;

  // Component side.
  void AgentEnabled(NavMeshAgent* a);
  void AgentDisabled(NavMeshAgent* a);
  nav::AgentId IdOf(const NavMeshAgent* a) const;
  bool WarpAgent(NavMeshAgent* a, Vec3 position);
  void ObstacleAwake(NavMeshObstacle* o);
  void ObstacleEnabled(NavMeshObstacle* o);
  void ObstacleDisabled(NavMeshObstacle* o);

 private:
  struct AgentSlot {
    Ref<NavMeshAgent> agent;
    nav::AgentId id;
    nav::AgentParams params;
    bool stopped = false;
    Vec3 written;  // the position last written to the object
  };
  void Place(AgentSlot& s);
  nav::AgentParams ParamsOf(const NavMeshAgent* a) const;

  std::unique_ptr<nav::NavWorld> world_;
  nav::BakeSettings settings_;
  std::vector<AgentSlot> agents_;
  std::vector<Ref<NavMeshObstacle>> obstacles_;
};

/// Registers NavMeshAgent and NavMeshObstacle.
void RegisterNavigationClasses();

}  // namespace dh
