#pragma once
// Enemies for the tests: a stand-in body (capsule collider) on a navigation agent, a head, an
// attack-camera target and an animator with the enemy's parameters and an attack clip whose
// event at 0.6 s is the blow; the spawn point is the enemy's parent. Goes with CoreScene (the
// player at the origin, eye 1.4 m up, looking along +Z), with a floor the mesh is baked from.
//
//   CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 5}, R"(,"maxIdleTime": 1)", {{3, 0, 5}})});
#include <string>
#include <vector>

#include "Scripts/EnemyAI.h"
#include "support/CoreFixture.h"

namespace dh::test {

inline const char* kEnemyGraph = R"({
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "IsWandering", "type": "bool"},
                 {"name": "Start", "type": "trigger"}, {"name": "Attack", "type": "trigger"}, {"name": "Chock", "type": "trigger"}],
  "states": [{"name": "Idle", "length": 1, "loop": true},
             {"name": "Attack", "length": 1.2, "events": [{"time": 0.6, "method": "OnPlayerHit"}]},
             {"name": "Stunned", "length": 1}],
  "transitions": [{"from": "any", "to": "Attack", "conditions": [{"param": "Attack"}]},
                  {"from": "any", "to": "Stunned", "conditions": [{"param": "Chock"}]},
                  {"from": "any", "to": "Idle", "conditions": [{"param": "Start"}]}]})";

inline const char* kDoorGraph = R"({
  "parameters": [{"name": "IsOpen", "type": "bool"}, {"name": "Activate", "type": "bool"}],
  "states": [{"name": "Closed"}, {"name": "Open"}],
  "transitions": [{"from": "Closed", "to": "Open", "conditions": [{"param": "IsOpen", "equals": true}]},
                  {"from": "Open", "to": "Closed", "conditions": [{"param": "IsOpen", "equals": false}]}]})";

/// An enemy named `name` whose spawn point is `spawn` (yaw in degrees), with more EnemyAI
/// `fields` and its waypoints.
inline std::string EnemyJson(const std::string& name, Vec3 spawn, const std::string& fields = "",
                             const std::vector<Vec3>& waypoints = {}, float yaw = 0) {
  std::string wps;
  for (size_t i = 0; i < waypoints.size(); ++i)
    wps += std::string(i ? ", " : "") + R"({"name": "WP)" + std::to_string(i) + R"(", "position": )" + Vec(waypoints[i]) + "}";
  std::string p = name + "Spawn/" + name;
  return R"({"name": ")" + name + R"(Spawn", "position": )" + Vec(spawn) + R"(, "rotation": [0, )" + std::to_string(yaw) +
         R"(, 0], "children": [{"name": ")" + name + R"(", "components": [
    {"type": "NavAgent", "speed": 2, "radius": 0.4, "height": 2, "turnSpeed": 720},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 2, "center": [0, 1, 0]},
    {"type": "Animator", "controller": )" + kEnemyGraph + R"(},
    {"type": "EnemyAI", "WalkSpeed": 2, "RunSpeed": 4, "WaypointPauseDuration": 2, "FieldOfView": 90,
     "MaxSightDistance": 8, "WithinDistance": 3, "StoppingDistance": 0.3, "AttackDistance": 2,
     "ZorvasHead": {"ref": ")" + p + R"(/Head"}, "AtackCamTarget": {"ref": ")" + p + R"(/CamTarget"},
     "WayPointParent": {"ref": ")" + name + R"(Waypoints"})" + fields + R"(}],
   "children": [{"name": "Head", "position": [0, 1.7, 0.1]},
                {"name": "CamTarget", "position": [0, 1.6, 0.9], "rotation": [0, 180, 0], "components": [{"type": "Animator",
                 "controller": {"parameters": [{"name": "DeathFall", "type": "trigger"}], "states": [{"name": "Still"}, {"name": "Fall"}],
                  "transitions": [{"from": "any", "to": "Fall", "conditions": [{"param": "DeathFall"}]}]}}]}]}]},
  {"name": ")" + name + R"(Waypoints", "children": [)" + wps + "]}";
}

/// A door at `pos` (its leaf 1.2 m wide, 2.2 m high, across Z), with its obstacle.
inline std::string DoorJson(const std::string& name, Vec3 pos, bool locked, bool animator = true) {
  return R"({"name": ")" + name + R"(", "layer": 8, "position": )" + Vec(pos) + R"(, "components": [
    {"type": "BoxCollider", "size": [1.2, 2.2, 0.1]},)" + (animator ? std::string(R"({"type": "Animator", "controller": )") + kDoorGraph + "}," : "") +
         R"({"type": "NavObstacle", "size": [1.4, 2.2, 0.6]}, {"type": "Door", "isLocked": )" + (locked ? "true" : "false") + "}]}";
}

/// CoreScene with a navigation floor, the play flow and these enemies (in the hub's list).
inline CoreScene EnemyScene(const std::vector<std::string>& enemies, const std::vector<std::string>& names,
                            const std::string& extra = "") {
  CoreScene s;
  s.floorFields = R"(, "navigationStatic": true)";
  s.uiManager = true;
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += std::string(i ? ", " : "") + R"({"ref": ")" + names[i] + "Spawn/" + names[i] + R"("})";
  s.managerFields = R"(, "enemies": [)" + list + "]";
  for (size_t i = 0; i < enemies.size(); ++i) s.extra += std::string(i ? ",\n" : "") + enemies[i];
  if (!extra.empty()) s.extra += (s.extra.empty() ? "" : ",\n") + extra;
  return s;
}

inline EnemyAI* Enemy(const std::string& name) {
  SceneObject* o = Obj(name + "Spawn/" + name);
  return o ? o->Get<EnemyAI>() : nullptr;
}

/// Horizontal distance between two points.
inline float Flat(Vec3 a, Vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }

}  // namespace dh::test
