#pragma once
// What the tools need of the engine beyond platform/, and no more: a scene file read into
// objects that never wake (no creation step runs, nothing joins the live scene), and a walk
// mesh of their own baked from such objects. The program implements both on the engine and
// hands them to the checker (and, through it, to the bot's planning).
//
//   std::unique_ptr<StagedLevel> level = stage.Stage(text, "GameScene.json", root, error, &problems);
//   std::unique_ptr<WalkMesh> mesh = stage.NewMesh();
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace dh {
class Collider;
class NavObstacle;
class SceneObject;
}  // namespace dh

namespace dh::check {

/// How far a path query got.
enum class PathStatus {
  Invalid,   // no path: a point off the mesh, or no mesh
  Partial,   // as near as the mesh goes
  Complete,  // to the goal
};

/// m along a polyline of path corners.
inline float PathLength(const std::vector<Vec3>& corners) {
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += Distance(corners[i - 1], corners[i]);
  return length;
}

/// A navigation mesh for reasoning about where a player can go: floors added, doors over
/// obstacle boxes, one bake, then queries (doors open and shut any time).
class WalkMesh {
 public:
  virtual ~WalkMesh() = default;
  /// The collider's triangles go into the next bake (floors, stairs, walls, furniture).
  virtual void AddFloor(const Collider& collider) = 0;
  /// A door over the obstacle's box, passable or not; its id (0, 1, 2, ... in order).
  virtual int AddDoor(const NavObstacle& obstacle, bool passable) = 0;
  virtual void SetDoorPassable(int door, bool passable) = 0;
  /// Bakes what was added with the default settings; nothing happens when no floor was added.
  virtual void Bake() = 0;
  virtual bool IsBaked() const = 0;
  /// The mesh point nearest `point` (shut doors excluded), if one is near.
  virtual std::optional<Vec3> NearestPoint(Vec3 point) const = 0;
  /// The corners of the way from `from` toward `to`.
  virtual PathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const = 0;
};

/// A scene read into objects that never wake; they live as long as this does.
class StagedLevel {
 public:
  virtual ~StagedLevel() = default;
  /// Every object, each parent before its children.
  virtual const std::vector<SceneObject*>& objects() const = 0;
  /// The roots of the scene's templates (copied while it runs, never part of it).
  virtual const std::vector<SceneObject*>& templates() const = 0;
};

class SceneStage {
 public:
  virtual ~SceneStage() = default;
  /// The text of the scene file at `path`; false with `error` (a line naming the file) when it cannot be read.
  virtual bool ReadFile(const std::string& path, std::string& text, std::string& error) const = 0;
  /// Stages scene text (`label` names it in messages, `root` holds its assets). Null with
  /// `error` when it cannot; the problems that do not stop it (references that lead nowhere)
  /// go to `problems`.
  virtual std::unique_ptr<StagedLevel> Stage(const std::string& text, const std::string& label, const std::string& root,
                                             std::string& error, std::vector<std::string>* problems) const = 0;
  virtual std::unique_ptr<WalkMesh> NewMesh() const = 0;
};

}  // namespace dh::check
