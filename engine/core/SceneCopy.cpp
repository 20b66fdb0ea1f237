// Copies of scene objects (Spawn): the subtree with every registered field, references inside
// it remapped to the copy.
#include <unordered_map>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "platform/Log.h"

namespace dh {

namespace {
// Copies a scene object with its subtree in two passes. CloneTree first builds the objects and
// components and records each original with its copy in CopyMap; Spawn then copies the registered
// fields, looking references up in the finished map. After that the world adopts the copies, and
// the root is linked, posed if asked, and refreshed.
class CopyMap final : public RemapContext {
 public:
  std::unordered_map<const Object*, Object*> map;
  Object* Map(Object* original) const override {
    auto it = map.find(original);
    // Anything outside the subtree maps to itself, so the copy keeps pointing at the same outside
    // object.
    return it == map.end() ? original : it->second;
  }
};

// The returned pointer is owned by made until Spawn hands the objects to the world.
SceneObject* CloneTree(const SceneObject* src, CopyMap& m, std::vector<std::unique_ptr<SceneObject>>& made,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
  auto owned = std::make_unique<SceneObject>(src->name);
  SceneObject* go = owned.get();
  made.push_back(std::move(owned));
  go->tag = src->tag;
  go->fixedInPlace = src->fixedInPlace;
  go->layer = src->layer;
  detail::WorldImpl::SetActiveOwnRaw(go, src->activeOwn());
  Transform* t = go->transform();
  t->SetLocalPosition(src->transform()->localPosition());
  t->SetLocalRotation(src->transform()->localRotation());
  t->SetLocalScale(src->transform()->localScale());
  m.map[src] = go;
  m.map[src->transform()] = t;
  for (const auto& c : src->components()) {
    // The new object already has its own Transform, filled in above.
    if (dynamic_cast<const Transform*>(c.get())) continue;
    const ClassInfo* cls = c->classInfo();
    // A skipped component gets no map entry, so references to it still lead to the original.
    if (!cls || !cls->create) {
      Log::Error("Spawn: a component of '" + src->path() + "' is of an unregistered class and is not copied");
      continue;
    }
    Component* copy = detail::WorldImpl::AttachRaw(go, cls->create(), cls);
    detail::WorldImpl::SetEnabledRaw(copy, c->enabled());
    m.map[c.get()] = copy;
    pairs.emplace_back(c.get(), copy);
  }
  for (Transform* child : src->transform()->children()) {
    SceneObject* cc = CloneTree(child->sceneObject(), m, made, pairs);
    detail::WorldImpl::LinkChild(go, cc);
  }
  return go;
}
}  // namespace

SceneObject* Spawn(const SceneObject* original, Vec3 position, Quat rotation, Transform* parent, bool setPose) {
  if (!original || !original->alive()) {
    Log::Error("Spawn: the original object is gone");
    return nullptr;
  }
  auto& w = detail::World();
  CopyMap m;
  std::vector<std::unique_ptr<SceneObject>> made;
  std::vector<std::pair<const Component*, Component*>> pairs;
  SceneObject* root = CloneTree(original, m, made, pairs);
  // Waits for the whole tree: a root component may refer to a grandchild, whose copy is made after
  // the root's.
  for (auto& [src, dst] : pairs)
    for (const FieldInfo& f : src->classInfo()->fields) f.copy(dst, src, m);
  for (auto& g : made) w.Adopt(std::move(g));
  w.Link(root, parent);
  // Without setPose the root keeps the local position, rotation and scale copied from the
  // original.
  if (setPose) root->transform()->SetPose(position, rotation);
  w.RefreshActive(root);
  return root;
}

SceneObject* Spawn(const SceneObject* original, Transform* parent) {
  // The empty position and rotation are placeholders, ignored because setPose is false.
  return Spawn(original, {}, {}, parent, false);
}
SceneObject* Spawn(const SceneObject* original, Vec3 position, Quat rotation, Transform* parent) {
  return Spawn(original, position, rotation, parent, true);
}

}  // namespace dh
