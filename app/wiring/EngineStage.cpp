/*
 * Lets the scene checker work on the engine's own loader and navigation code. The shared stage
 * reads a scene's text, stages it into a level that owns the objects, and hands out separate walk
 * meshes. Floors are gathered into a mesh first and take effect when it is baked; path and
 * nearest-point queries then go through a cache that depends on which doors are passable.
 */
#include "wiring/EngineStage.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/SceneLoader.h"
#include "engine/nav/NavWorld.h"
#include "engine/nav/NavigationSystem.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace dh {

namespace {

// The checker's mesh. A plan asks the same ways again and again as it plays the gates through
// in its head: each answer is kept for the doors as they stand when it was asked.
class EngineMesh final : public check::WalkMesh {
 public:
  // Only collects triangles; the mesh sees them at the next Bake.
  void AddFloor(const Collider& c) override { AppendNavTriangles(&c, verts_, idx_); }
  int AddDoor(const NavObstacle& o, bool passable) override {
    int door = mesh_.AddDoor(NavObstacleVolume(&o), passable);
    if (door >= 0) {
      // Slots skipped by a higher door number count as passable until they are set.
      if (doors_.size() <= size_t(door)) doors_.resize(size_t(door) + 1, '1');
      doors_[size_t(door)] = passable ? '1' : '0';
    }
    // Needed even when no door was given: doors_ is then unchanged, so old keys would still match.
    Forget();
    return door;
  }
  // Keeps the cache, since the door string is part of each key: going from "10" to "11" and back
  // to "10" finds the first answers again.
  void SetDoorPassable(int door, bool passable) override {
    mesh_.SetDoorPassable(door, passable);
    if (door >= 0 && size_t(door) < doors_.size()) doors_[size_t(door)] = passable ? '1' : '0';
    else Forget();  // a door the mesh did not give: nothing known stays sure
  }
  void Bake() override {
    if (!idx_.empty()) mesh_.Bake(verts_, idx_, nav::BakeSettings{});
    Forget();
  }
  bool IsBaked() const override { return mesh_.IsBaked(); }
  std::optional<Vec3> NearestPoint(Vec3 p) const override {
    // A point with no answer is remembered too, as an empty optional.
    auto [it, fresh] = nearest_.try_emplace(Key(p, p));
    if (fresh) it->second = mesh_.NearestPoint(p);
    return it->second;
  }
  check::PathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const override {
    auto [it, fresh] = paths_.try_emplace(Key(from, to));
    if (fresh) it->second.status = ToCheckStatus(mesh_.FindPath(from, to, it->second.corners));
    corners = it->second.corners;
    return it->second.status;
  }

 private:
  struct Way {
    check::PathStatus status = check::PathStatus::Invalid;
    std::vector<Vec3> corners;
  };
  // The doors as they stand, then the two points' bits.
  std::string Key(Vec3 a, Vec3 b) const {
    // Entries kept together share one door-string length, because AddDoor clears both maps; with
    // two doors a key is 2 + 24 bytes. Points match by exact bits, so a slightly moved point is
    // asked afresh.
    std::string key = doors_;
    const float xyz[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    key.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    return key;
  }
  void Forget() {
    paths_.clear();
    nearest_.clear();
  }
  nav::NavWorld mesh_;
  std::vector<Vec3> verts_;
  std::vector<int32_t> idx_;
  std::string doors_;  // '1' for each passable door, '0' for a shut one
  mutable std::unordered_map<std::string, Way> paths_;
  mutable std::unordered_map<std::string, std::optional<Vec3>> nearest_;
};

class EngineLevel final : public check::StagedLevel {
 public:
  StagedScene staged;
  // Borrowed pointers into staged.objects, valid only while this level lives.
  std::vector<SceneObject*> all;
  const std::vector<SceneObject*>& objects() const override { return all; }
  const std::vector<SceneObject*>& templates() const override { return staged.templates; }
};

class LoaderStage final : public check::SceneStage {
 public:
  bool ReadFile(const std::string& path, std::string& text, std::string& error) const override {
    return ReadSceneFile(path, text, error);
  }
  std::unique_ptr<check::StagedLevel> Stage(const std::string& text, const std::string& label, const std::string& root,
                                            std::string& error, std::vector<std::string>* problems) const override {
    auto level = std::make_unique<EngineLevel>();
    if (!StageScene(text, label, root, level->staged, error, problems)) return nullptr;
    for (auto& owned : level->staged.objects) level->all.push_back(owned.get());
    return level;
  }
  std::unique_ptr<check::WalkMesh> NewMesh() const override { return std::make_unique<EngineMesh>(); }
};

}  // namespace

const check::SceneStage& EngineStage() {
  static const LoaderStage stage;
  return stage;
}

check::PathStatus ToCheckStatus(nav::PathStatus status) {
  switch (status) {
    case nav::PathStatus::Complete: return check::PathStatus::Complete;
    case nav::PathStatus::Partial: return check::PathStatus::Partial;
    // Any other status counts as no path.
    default: return check::PathStatus::Invalid;
  }
}

}  // namespace dh
