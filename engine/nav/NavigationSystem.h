#pragma once
// The navigation of the running engine: bakes the scene's mesh when it loads (from colliders
// marked navigationStatic, with every NavObstacle carved in as a door), keeps the
// NavAgent components on the crowd and moves their objects each frame.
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
  void AgentEnabled(NavAgent* a);
  void AgentDisabled(NavAgent* a);
  nav::AgentId IdOf(const NavAgent* a) const;
  bool WarpAgent(NavAgent* a, Vec3 position);
  void ObstacleAwake(NavObstacle* o);
  void ObstacleEnabled(NavObstacle* o);
  void ObstacleDisabled(NavObstacle* o);

 private:
  struct AgentSlot {
    Ref<NavAgent> agent;
    nav::AgentId id;
    nav::AgentParams params;
    bool stopped = false;
    Vec3 written;  // the position last written to the object
  };
  void Place(AgentSlot& s);
  nav::AgentParams ParamsOf(const NavAgent* a) const;

  std::unique_ptr<nav::NavWorld> world_;
  nav::BakeSettings settings_;
  std::vector<AgentSlot> agents_;
  std::vector<Ref<NavObstacle>> obstacles_;
};

class Collider;
/// The triangles of a collider's shape in world space, as the mesh is baked from them
/// (spheres and capsules as their boxes).
void AppendNavTriangles(const Collider* c, std::vector<Vec3>& verts, std::vector<int32_t>& idx);
/// The box an obstacle cuts out of the mesh, in world space.
nav::DoorVolume NavObstacleVolume(const NavObstacle* o);

/// Registers NavAgent and NavObstacle.
void RegisterNavigationClasses();

}  // namespace dh
