#pragma once
// Engine-internal entry points of the scene loader.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

/// Scene objects nested deeper than this are refused. [Limit: the real scenes stay under 10]
inline constexpr int kMaxObjectDepth = 64;

/// A scene read and resolved but not yet in the world.
struct StagedScene {
  std::vector<std::unique_ptr<SceneObject>> objects;  // every object, owned until adopted
  std::vector<SceneObject*> roots;                    // scene roots in file order
  std::vector<SceneObject*> templates;                // template roots
  std::shared_ptr<const void> settings;              // "settings" (a JSON value) or null
};

/// Reads a scene from JSON text; false with `error` naming file, object path and field.
/// With `problems`, references and hook calls that lead nowhere do not stop the load: each is
/// noted there (one line naming file, object path and field) and left empty. For checking a
/// scene; such a scene must never run.
bool StageScene(const std::string& text, const std::string& label, const std::string& root, StagedScene& out,
                std::string& error, std::vector<std::string>* problems = nullptr);
bool ReadSceneFile(const std::string& path, std::string& text, std::string& error);
/// Loads (or finds in the cache) an asset by path relative to assets/; logs and returns null on error.
std::shared_ptr<Asset> LoadAssetByType(std::type_index type, const std::string& path);
SceneObject* Spawn(const SceneObject* original, Vec3 position, Quat rotation, Transform* parent, bool setPose);

}  // namespace dh
