#pragma once
// The checker at work on one staged scene (SceneCheck.h says what it reports). Checker.cpp reads
// the scene's parts, bakes the walk mesh and checks every layout; Plan.cpp plans a route.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "check/Rules.h"
#include "check/Stage.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace dh::check {

class Checker {
 public:
  Checker(const Rules& rules, const SceneStage& stage, const StagedLevel& scene, std::vector<std::string>& out);

  /// Collects the scene's parts and bakes the mesh; false (with the lines told why) when the
  /// scene is no level to play through.
  bool Prepare(const std::string& label);
  /// Every check of the scene.
  void Run(const std::string& label);
  /// The steps that escape by the vehicle at `vehiclePath` (after Prepare).
  Plan PlanRoute(int layout, const std::string& vehiclePath);

 private:
  // A thing the checker tracks, found once in the staged scene.
  struct Found {
    const Component* comp;
    SceneObject* obj;
    int index;  // of the rule
  };
  // What is in reach now, opening nothing more.
  struct InReach {
    std::set<const Found*> items, gates;
    bool board = false;
  };
  struct Route {
    std::vector<const Found*> locks;  // the hand-opened gates of the route
    std::vector<int> key;             // what the engine needs
    const SceneObject* board = nullptr;
  };
  // What a layout's walk from the start has reached.
  struct Walked {
    std::vector<Vec3> anchors;
    std::set<const Found*> got, opened;
    std::set<int> have;
  };

  // ---- the scene's parts (Checker.cpp) ----
  void Collect();
  bool IsTemplateObject(const SceneObject* o) const;
  static bool Below(const SceneObject* o, const SceneObject* ancestor);
  bool Clears(const SceneHook::Call& call) const;
  bool Active(const SceneObject* o) const;
  void BakeMesh();
  bool HasComponent(const std::string& type) const;

  // ---- one layout (Checker.cpp) ----
  bool Reached(Vec3 p, const std::vector<Vec3>& anchors) const;
  void Open(const Found& g);
  void ShutGatedDoors();
  void CheckLinks();
  void CheckLayout(int layout);
  Walked WalkFromStart(const std::vector<const Found*>& mine);
  void ReportUnreached(const std::string& tag, const std::vector<const Found*>& mine, const Walked& w);
  void CheckLayoutSets();
  std::string KindText(const Found& f) const;
  std::string Blocking(const std::set<const Found*>& opened) const;

  // ---- plans (Plan.cpp) ----
  void Replay(const std::vector<const Found*>& order);
  InReach ReachNow(const std::vector<const Found*>& mine, const SceneObject* board) const;
  int KindOf(const Found* f) const;
  std::vector<int> Needs(const Found* g) const;
  bool OpensWhenTaken(int kind) const;
  const Found* ItemIn(int kind, const InReach& r, const std::vector<const Found*>& mine) const;
  bool Actionable(const Found* g, const InReach& r, const std::vector<const Found*>& mine) const;
  bool Done(const Route& route, const std::set<const Found*>& opened, const InReach& r, const std::vector<const Found*>& mine) const;
  bool CanFinish(const Route& route, const std::vector<const Found*>& mine, std::vector<const Found*> order, const Found* forbidden);
  bool FindRoute(const SceneObject* vehicle, Route& route) const;
  const Found* ChooseGate(const Route& route, const std::vector<const Found*>& mine, const std::vector<const Found*>& order,
                          std::set<const Found*>& opened, const std::set<const Found*>& essential, const std::set<int>& wanted,
                          const InReach& r, Vec3 at);
  void AddSteps(Plan& plan, const Found* gate, const InReach& r, const std::vector<const Found*>& mine, Vec3& at) const;
  static float Cost(Vec3 a, Vec3 b);

  const Rules& rules_;
  const SceneStage& stage_;
  const StagedLevel& scene_;
  std::vector<std::string>& out_;
  std::string label_;
  SceneObject* start_ = nullptr;
  std::vector<Found> gates_, items_, targets_, sets_;
  std::vector<const NavLink*> links_;
  std::vector<const NavObstacle*> obstacles_;
  std::set<const NavObstacle*> gated_;
  std::map<const NavObstacle*, int> doorOf_;
  std::map<const SceneObject*, bool> switched_;
  std::unique_ptr<WalkMesh> mesh_;
};

}  // namespace dh::check
