#include "wiring/EngineStage.h"

#include "engine/core/SceneLoader.h"
#include "engine/nav/NavWorld.h"
#include "engine/nav/NavigationSystem.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace dh {

namespace {

class EngineMesh final : public check::WalkMesh {
 public:
  void AddFloor(const Collider& c) override { AppendNavTriangles(&c, verts_, idx_); }
  int AddDoor(const NavObstacle& o, bool passable) override { return mesh_.AddDoor(NavObstacleVolume(&o), passable); }
  void SetDoorPassable(int door, bool passable) override { mesh_.SetDoorPassable(door, passable); }
  void Bake() override {
    if (!idx_.empty()) mesh_.Bake(verts_, idx_, nav::BakeSettings{});
  }
  bool IsBaked() const override { return mesh_.IsBaked(); }
  std::optional<Vec3> NearestPoint(Vec3 p) const override { return mesh_.NearestPoint(p); }
  check::PathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const override {
    return ToCheckStatus(mesh_.FindPath(from, to, corners));
  }

 private:
  nav::NavWorld mesh_;
  std::vector<Vec3> verts_;
  std::vector<int32_t> idx_;
};

class EngineLevel final : public check::StagedLevel {
 public:
  StagedScene staged;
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
    default: return check::PathStatus::Invalid;
  }
}

}  // namespace dh
