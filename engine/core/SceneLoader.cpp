// Scene files (JSON) and copies of objects.
//
// A scene file:
//   { "settings": {...},                      optional, read by the renderer and others
//     "templates": [ object, ... ],           optional: objects that are only ever copied
//     "objects":   [ object, ... ] }
// An object:
//   { "name": "Door", "tag": "Door", "layer": 0, "active": true, "static": false,
//     "position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//     "components": [ { "type": "Door", "enabled": true, "<field>": value, ... } ],
//     "children": [ object, ... ] }
// References: {"ref": "House/Kitchen/Door"} (a path of names from a root of the scene, or
// from the root of the template being read), {"template": "Bullet"}; null for none.
// A hook: [ { "target": path, "component": "Door", "method": "Open", "arg": value }, ... ];
// "component" left out with "method": "SetActivated" switches the target object.
//
// Loading is done in phases: create every object and component, read every field, resolve
// references, and only then hand the scene to the world, which wakes it. Any fault stops the
// load with one message naming the file, the object path and the field; nothing is kept.
#include "engine/core/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <typeindex>

#include "engine/core/JsonParse.h"
#include "engine/core/World.h"
#include "platform/Log.h"

namespace dh {

// Members keep their file order (SceneValue::keys() promises it, and the first fault of a
// component is the first one in the file). Registry.cpp reads the same type.
using json = nlohmann::ordered_json;

namespace detail {
std::shared_ptr<Asset> LoadAssetOfType(std::type_index type, const std::string& fullPath);
bool HasAssetLoader(std::type_index type);
}  // namespace detail

namespace {

// Scene objects nested deeper than this are refused. [Limit: the real scenes stay under 10]
constexpr int kMaxObjectDepth = 64;
// Included files one load may bring in, counting a file included from several places once per
// place. [Limit: the real scenes use 2]
constexpr int kMaxIncludes = 64;

struct AssetKey {
  std::type_index type;
  std::string path;
  bool operator<(const AssetKey& o) const { return type != o.type ? type < o.type : path < o.path; }
};
std::map<AssetKey, std::weak_ptr<Asset>>& AssetCache() {
  static std::map<AssetKey, std::weak_ptr<Asset>> c;
  return c;
}

const char* TypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
  }
}

class Loader final : public LoadContext {
 public:
  Loader(std::string file, std::string root, std::vector<std::string>* problems = nullptr)
      : file_(std::move(file)), root_(std::move(root)), problems_(problems) {}

  bool Run(const json& doc, StagedScene& out) {
    if (!doc.is_object()) return FailAt("", "", "the file must hold a JSON object");
    for (auto& [k, v] : doc.items()) {
      if (k != "objects" && k != "templates" && k != "settings" && k != "name" && k != "include")
        return FailAt("", "", "unknown top-level key '" + k + "'");
      (void)v;
    }
    if (doc.contains("settings")) {
      if (!doc["settings"].is_object()) return FailAt("", "settings", "expected an object");
      out.settings = std::make_shared<nlohmann::json>(doc["settings"]);  // readers get a plain json
    }
    if (doc.contains("templates")) {
      if (!doc["templates"].is_array()) return FailAt("", "templates", "expected an array of objects");
      // Paths inside a template that start with its own name resolve inside it.
      templateMode_ = true;
      for (size_t i = 0; i < doc["templates"].size(); ++i) {
        const json& t = doc["templates"][i];
        if (!t.is_object())
          return FailAt("", "templates[" + std::to_string(i) + "]",
                        std::string("each object must be a JSON object, found ") + TypeName(t));
        inTemplate_ = nullptr;
        SceneObject* go = ReadObject(t, nullptr, "", 0);
        if (!go) return false;
        detail::WorldImpl::MarkTemplate(go);
        out.templates.push_back(go);
      }
      templateMode_ = false;
      templateRoots_ = out.templates;
    }
    if (!doc.contains("objects") || !doc["objects"].is_array())
      return FailAt("", "objects", "expected an array of objects");
    for (size_t i = 0; i < doc["objects"].size(); ++i) {
      const json& o = doc["objects"][i];
      if (!o.is_object())
        return FailAt("", "objects[" + std::to_string(i) + "]",
                      std::string("each object must be a JSON object, found ") + TypeName(o));
      inTemplate_ = nullptr;
      SceneObject* go = ReadObject(o, nullptr, "", 0);
      if (!go) return false;
      out.roots.push_back(go);
    }
    if (!error_.empty()) return false;
    // Phase 3: references, now that every object exists.
    for (auto& d : deferred_) {
      where_ = d.where;
      SceneObject* go = d.isTemplate ? FindTemplate(d.path) : Find(d.path, d.templateRoot, d.scope);
      if (!go) {
        Soft(d.isTemplate ? "no template named '" + d.path + "'" : "no object at path '" + d.path + "'");
        if (!error_.empty()) return false;
        continue;
      }
      d.done(go);
      if (!error_.empty()) return false;
    }
    return error_.empty();
  }

  const std::string& error() const { return error_; }
  std::vector<std::unique_ptr<SceneObject>>& created() { return created_; }

  // ---- LoadContext ----
  void Fail(const std::string& message) override {
    if (error_.empty()) error_ = file_ + ": " + where_ + (where_.empty() ? "" : ": ") + message;
  }
  void ResolveObject(const std::string& path, std::function<void(SceneObject*)> done) override {
    deferred_.push_back({path, where_, inTemplate_, scope_, false, std::move(done)});
  }
  void ResolveTemplate(const std::string& name, std::function<void(SceneObject*)> done) override {
    deferred_.push_back({name, where_, nullptr, "", true, std::move(done)});
  }
  /// A reference or hook call that leads nowhere: fatal, unless the loader collects problems
  /// (the scene checker), in which case it is noted and the field stays empty.
  void Soft(const std::string& message) {
    if (!problems_) return Fail(message);
    problems_->push_back(file_ + ": " + where_ + (where_.empty() ? "" : ": ") + message);
  }
  std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path) override {
    return LoadAssetShared(type, path, root_, [this](const std::string& m) { Fail(m); });
  }
  void ReadHook(const SceneValue& v, SceneHook& hook) override;
  std::string rootPath() const override { return root_; }

  static std::shared_ptr<Asset> LoadAssetShared(std::type_index type, const std::string& path, const std::string& root,
                                                const std::function<void(const std::string&)>& fail) {
    namespace fs = std::filesystem;
    if (path.empty() || fs::path(path).is_absolute() || path.find("..") != std::string::npos) {
      fail("asset path '" + path + "' must be relative to assets/ and stay inside it");
      return nullptr;
    }
    AssetKey key{type, path};
    if (auto hit = AssetCache()[key].lock()) return hit;
    std::string full = (fs::path(root) / "assets" / path).string();
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
      fail("asset '" + path + "' not found under " + (fs::path(root) / "assets").string());
      return nullptr;
    }
    if (!detail::HasAssetLoader(type)) {
      fail("no loader is registered for the asset type of '" + path + "'");
      return nullptr;
    }
    auto a = detail::LoadAssetOfType(type, full);
    if (!a) {
      fail("asset '" + path + "' could not be read");
      return nullptr;
    }
    a->path = path;
    a->name = fs::path(path).stem().string();
    AssetCache()[key] = a;
    return a;
  }

 private:
  struct Deferred {
    std::string path, where;
    SceneObject* templateRoot;
    std::string scope;  // the name paths inside templateRoot start with ("": its own name)
    bool isTemplate;
    std::function<void(SceneObject*)> done;
  };

  std::string Where(const std::string& objPath) const {
    return (origin_.empty() ? "" : "(included " + origin_ + ") ") + "object '" + objPath + "'";
  }

  bool FailAt(const std::string& objPath, const std::string& field, const std::string& message) {
    where_ = objPath.empty() ? field : Where(objPath) + (field.empty() ? "" : ": " + field);
    Fail(message);
    return false;
  }

  SceneObject* ReadObject(const json& o, SceneObject* parent, const std::string& parentPath, int depth) {
    if (!o.is_object()) {
      FailAt(parentPath, "children", std::string("each object must be a JSON object, found ") + TypeName(o));
      return nullptr;
    }
    if (depth >= kMaxObjectDepth) {
      FailAt(parentPath, "children", "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
      return nullptr;
    }
    const std::string unnamed = parentPath.empty() ? "(root)" : parentPath + "/?";
    if (!o.contains("name")) {
      FailAt(unnamed, "name", "every object needs a non-empty name");
      return nullptr;
    }
    if (!o["name"].is_string()) {
      FailAt(unnamed, "name", std::string("the name must be a string, found ") + TypeName(o["name"]));
      return nullptr;
    }
    if (o["name"].get_ref<const std::string&>().empty()) {
      FailAt(unnamed, "name", "every object needs a non-empty name");
      return nullptr;
    }
    std::string name = o["name"].get<std::string>();
    std::string savedOrigin = origin_;
    if (o.contains("$file") && o["$file"].is_string()) origin_ = o["$file"].get<std::string>();
    struct Restore {
      std::string& slot;
      std::string value;
      ~Restore() { slot = value; }
    } restore{origin_, savedOrigin};
    if (name.find('/') != std::string::npos) {
      FailAt(parentPath + "/" + name, "name", "names may not contain '/'");
      return nullptr;
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    auto owned = std::make_unique<SceneObject>(name);
    SceneObject* go = owned.get();
    created_.push_back(std::move(owned));
    if (!parent && !inTemplate_ && templateMode_) inTemplate_ = go, scope_.clear();
    if (parent) detail::WorldImpl::LinkChild(parent, go);
    // A placed copy of a template: paths inside it that start with the template's name mean
    // this copy, as they do inside the template itself.
    struct Scope {
      Loader& l;
      SceneObject* root;
      std::string name;
      bool set = false;
      ~Scope() {
        if (set) l.inTemplate_ = root, l.scope_ = name;
      }
    } scope{*this, inTemplate_, scope_};
    if (o.contains("$as") && o["$as"].is_string()) {
      scope.set = true;
      inTemplate_ = go;
      scope_ = o["$as"].get<std::string>();
    }

    for (auto& [k, v] : o.items()) {
      where_ = Where(path) + ": " + k;
      SceneValue sv(&v);
      if (k == "name" || k == "components" || k == "children" || k == "$file" || k == "$as") continue;
      if (k == "tag") {
        if (!v.is_string()) return Wrong(v, "a string"), nullptr;
        go->tag = v.get<std::string>();
      } else if (k == "layer") {
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31) return Wrong(v, "an integer from 0 to 31"), nullptr;
        go->layer = v.get<int>();
      } else if (k == "active") {
        if (!v.is_boolean()) return Wrong(v, "true or false"), nullptr;
        detail::WorldImpl::SetActiveOwnRaw(go, v.get<bool>());
      } else if (k == "static") {
        if (!v.is_boolean()) return Wrong(v, "true or false"), nullptr;
        go->fixedInPlace = v.get<bool>();
      } else if (k == "position") {
        Vec3 p;
        if (!FieldTraits<Vec3>::Read(sv, p, *this)) return Wrong(v, FieldTraits<Vec3>::Expected()), nullptr;
        go->transform()->SetLocalPosition(p);
      } else if (k == "rotation") {
        Quat q;
        if (!FieldTraits<Quat>::Read(sv, q, *this)) return Wrong(v, FieldTraits<Quat>::Expected()), nullptr;
        go->transform()->SetLocalRotation(q);
      } else if (k == "scale") {
        Vec3 s;
        if (!FieldTraits<Vec3>::Read(sv, s, *this)) return Wrong(v, FieldTraits<Vec3>::Expected()), nullptr;
        go->transform()->SetLocalScale(s);
      } else {
        FailAt(path, "", "unknown key '" + k + "'");
        return nullptr;
      }
    }
    if (o.contains("components")) {
      const json& comps = o["components"];
      if (!comps.is_array()) return FailAt(path, "components", "expected an array"), nullptr;
      for (size_t i = 0; i < comps.size(); ++i)
        if (!ReadComponent(comps[i], go, path, i)) return nullptr;
    }
    if (o.contains("children")) {
      const json& kids = o["children"];
      if (!kids.is_array()) return FailAt(path, "children", "expected an array"), nullptr;
      for (size_t i = 0; i < kids.size(); ++i) {
        if (!kids[i].is_object())
          return FailAt(path, "children[" + std::to_string(i) + "]",
                        std::string("each object must be a JSON object, found ") + TypeName(kids[i])),
                 nullptr;
        if (!ReadObject(kids[i], go, path, depth + 1)) return nullptr;
      }
    }
    return go;
  }

  void Wrong(const json& v, const std::string& expected) { Fail("expected " + expected + ", found " + TypeName(v)); }

  bool ReadComponent(const json& c, SceneObject* go, const std::string& path, size_t index) {
    std::string at = "components[" + std::to_string(index) + "]";
    if (!c.is_object())
      return FailAt(path, at, std::string("each component must be a JSON object, found ") + TypeName(c));
    if (!c.contains("type")) return FailAt(path, at, "a component needs a \"type\" string");
    if (!c["type"].is_string())
      return FailAt(path, at + ".type", std::string("the type must be a string, found ") + TypeName(c["type"]));
    std::string type = c["type"].get<std::string>();
    const ClassInfo* cls = Registry::Find(type);
    if (!cls) return FailAt(path, at, "unknown component type '" + type + "'");
    if (type == "Transform") return FailAt(path, at, "the transform is set by position, rotation and scale");
    if (!cls->create) return FailAt(path, at, "component type '" + type + "' is abstract");
    Component* comp = detail::WorldImpl::AttachRaw(go, cls->create(), cls);
    for (auto& [k, v] : c.items()) {
      if (k == "type") continue;
      where_ = Where(path) + ": " + type + "." + k;
      if (k == "enabled") {
        if (!v.is_boolean()) return Wrong(v, "true or false"), false;
        detail::WorldImpl::SetEnabledRaw(comp, v.get<bool>());
        continue;
      }
      const FieldInfo* f = cls->FindField(k);
      if (!f) return Fail("unknown field '" + k + "' of " + type), false;
      SceneValue sv(&v);
      if (!f->read(comp, sv, *this)) {
        if (error_.empty()) Wrong(v, f->expected);
        return false;
      }
      if (!error_.empty()) return false;
    }
    return true;
  }

  SceneObject* Find(const std::string& path, SceneObject* templateRoot, const std::string& scope = "") const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    auto walk = [&](SceneObject* root) -> SceneObject* {
      if (rest.empty()) return root;
      Transform* t = root->transform()->Find(rest);
      return t ? t->sceneObject() : nullptr;
    };
    if (templateRoot && (scope.empty() ? templateRoot->name : scope) == first)
      if (SceneObject* g = walk(templateRoot)) return g;
    for (auto& obj : created_) {
      SceneObject* g = obj.get();
      if (g->transform()->parent() || g->name != first || IsTemplateRoot(g)) continue;
      if (SceneObject* hit = walk(g)) return hit;
    }
    return nullptr;
  }

  SceneObject* FindTemplate(const std::string& name) const {
    for (SceneObject* t : templateRoots_)
      if (t->name == name) return t;
    return nullptr;
  }
  bool IsTemplateRoot(const SceneObject* g) const {
    for (SceneObject* t : templateRoots_)
      if (t == g) return true;
    return false;
  }

 private:
  std::string file_, root_;
  std::string where_;
  std::string error_;
  std::vector<std::unique_ptr<SceneObject>> created_;
  std::vector<Deferred> deferred_;
  std::vector<SceneObject*> templateRoots_;
  SceneObject* inTemplate_ = nullptr;
  std::string scope_;  // see Deferred::scope
  bool templateMode_ = false;
  std::vector<std::string>* problems_ = nullptr;
  std::string origin_;  // the included file the object being read comes from
};

// "include": ["parts/HUD.json", ...] (relative to scenes/): the objects and templates of each
// file come first, in order, then the including file's own. Included files may include others.
// Each file is read and merged once per load; a file included again reuses that result.
struct IncludeState {
  struct Part {
    json merged;     // the part with its own includes merged in
    int64_t weight;  // how many included files it brings: itself and all below it
  };
  std::map<std::string, Part> parts;
  std::vector<std::string> open;  // files being merged, outermost first
  int64_t total = 0;              // included files brought in so far
};

bool MergeIncludes(json& doc, const std::string& label, const std::string& root, IncludeState& state,
                   int64_t& weight, std::string& error);

// The part `rel` with its own includes merged in: read, checked and merged the first time it is
// asked for in a load, then reused; counted toward the load's bound each time it is used. `at`
// begins every message about this use of it.
const IncludeState::Part* UsePart(const std::string& rel, const std::string& at, const std::string& root,
                                  IncludeState& state, std::string& error) {
  namespace fs = std::filesystem;
  if (rel.empty() || fs::path(rel).is_absolute() || rel.find("..") != std::string::npos) {
    error = at + "'" + rel + "' must be a path inside scenes/";
    return nullptr;
  }
  if (std::find(state.open.begin(), state.open.end(), rel) != state.open.end()) {
    error = at + "'" + rel + "' includes itself";
    return nullptr;
  }
  auto cached = state.parts.find(rel);
  if (cached == state.parts.end()) {
    std::string text, why;
    if (!ReadSceneFile((fs::path(root) / "scenes" / rel).string(), text, why)) {
      error = at + "cannot read the part '" + rel + "': " + why;
      return nullptr;
    }
    json part;
    if (!ParseJsonText(text, part, why)) {
      error = rel + ": not valid JSON: " + why;
      return nullptr;
    }
    if (!part.is_object()) {
      error = rel + ": an included file must hold a JSON object";
      return nullptr;
    }
    if (state.open.size() >= 8) {
      error = at + "includes nested more than 8 deep";
      return nullptr;
    }
    state.open.push_back(rel);
    int64_t below = 0;
    bool ok = MergeIncludes(part, rel, root, state, below, error);
    state.open.pop_back();
    if (!ok) return nullptr;
    for (auto& [k, v] : part.items())
      if (k != "objects" && k != "templates") {
        error = rel + ": unknown top-level key '" + k + "' in an included file";
        return nullptr;
      }
    for (const char* key : {"objects", "templates"})
      if (part.contains(key) && !part[key].is_array()) {
        error = rel + ": " + key + ": expected an array of objects";
        return nullptr;
      }
    cached = state.parts.emplace(rel, IncludeState::Part{std::move(part), 1 + below}).first;
  }
  state.total += cached->second.weight;
  if (state.total > kMaxIncludes) {
    error = at + "more than " + std::to_string(kMaxIncludes) +
            " included files in one load (parts included from many places multiply)";
    return nullptr;
  }
  return &cached->second;
}

// A child written {"include": "parts/house/Ground.json"} stands for the objects of that file,
// in place (its templates join the scene's): one room or floor per file under a shared parent.
bool SpliceChildIncludes(json& children, json& templates, const std::string& label, const std::string& root,
                         IncludeState& state, int64_t& weight, int depth, std::string& error) {
  if (depth > kMaxObjectDepth) {
    error = label + ": objects nested more than " + std::to_string(kMaxObjectDepth) + " deep";
    return false;
  }
  json out = json::array();
  for (auto& c : children) {
    if (c.is_object() && c.contains("children") && c["children"].is_array() &&
        !SpliceChildIncludes(c["children"], templates, label, root, state, weight, depth + 1, error))
      return false;
    if (!(c.is_object() && c.size() == 1 && c.contains("include"))) {
      out.push_back(std::move(c));
      continue;
    }
    const std::string at = label + ": a child's include: ";
    if (!c["include"].is_string()) {
      error = at + "expected a path inside scenes/, found " + TypeName(c["include"]);
      return false;
    }
    const std::string rel = c["include"].get<std::string>();
    const IncludeState::Part* part = UsePart(rel, at, root, state, error);
    if (!part) return false;
    weight += part->weight;
    for (const char* key : {"objects", "templates"})
      if (part->merged.contains(key))
        for (json o : part->merged[key]) {
          if (o.is_object() && !o.contains("$file")) o["$file"] = rel;
          (std::string(key) == "objects" ? out : templates).push_back(std::move(o));
        }
  }
  children = std::move(out);
  return true;
}

bool MergeIncludes(json& doc, const std::string& label, const std::string& root, IncludeState& state,
                   int64_t& weight, std::string& error) {
  weight = 0;
  if (!doc.is_object()) return true;
  // Children that stand for a file's objects first, so a part's own child includes are in its
  // merged form too.
  if (doc.contains("objects") && doc["objects"].is_array()) {
    json extra = json::array();
    for (auto& o : doc["objects"])
      if (o.is_object() && o.contains("children") && o["children"].is_array() &&
          !SpliceChildIncludes(o["children"], extra, label, root, state, weight, 1, error))
        return false;
    if (!extra.empty()) {
      if (!doc.contains("templates")) doc["templates"] = json::array();
      for (auto& t : extra) doc["templates"].push_back(std::move(t));
    }
  }
  if (!doc.contains("include")) return true;
  const json inc = doc["include"];
  doc.erase("include");
  if (!inc.is_array()) {
    error = label + ": include: expected an array of scene file paths, found " + TypeName(inc);
    return false;
  }
  json objects = json::array(), templates = json::array();
  for (size_t i = 0; i < inc.size(); ++i) {
    const json& p = inc[i];
    const std::string at = label + ": include[" + std::to_string(i) + "]: ";
    if (!p.is_string()) {
      error = at + "expected a path inside scenes/, found " + TypeName(p);
      return false;
    }
    const std::string rel = p.get<std::string>();
    const IncludeState::Part* part = UsePart(rel, at, root, state, error);
    if (!part) return false;
    weight += part->weight;
    for (const char* key : {"objects", "templates"})
      if (part->merged.contains(key))
        for (json o : part->merged[key]) {
          if (o.is_object() && !o.contains("$file")) o["$file"] = rel;
          (std::string(key) == "objects" ? objects : templates).push_back(std::move(o));
        }
  }
  for (const char* key : {"objects", "templates"}) {
    json& target = std::string(key) == "objects" ? objects : templates;
    if (doc.contains(key) && doc[key].is_array())
      for (auto& o : doc[key]) target.push_back(o);
    if (!target.empty() || doc.contains(key)) doc[key] = std::move(target);
  }
  return true;
}

// {"name": "MasterWardrobe", "instanceOf": "Wardrobe", "position": [...], ...}: a copy of the
// template's object, placed and named by the instance. The instance's tag, layer, active flag,
// position, rotation and scale replace the template's; its components and children are added
// after the template's own. Templates may hold instances of other templates.
namespace {
bool ExpandIn(json& objects, const std::map<std::string, const json*>& templates, const std::string& label,
              int depth, std::string& error);

bool ExpandOne(json& o, const std::map<std::string, const json*>& templates, const std::string& label, int depth,
               std::string& error) {
  if (!o.is_object()) return true;
  std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "?";
  if (o.contains("instanceOf")) {
    std::string file = o.contains("$file") && o["$file"].is_string() ? "(included " + o["$file"].get<std::string>() + ") " : "";
    if (!o["instanceOf"].is_string()) {
      error = label + ": " + file + "object '" + name + "': instanceOf: expected a template name";
      return false;
    }
    std::string t = o["instanceOf"].get<std::string>();
    auto it = templates.find(t);
    if (it == templates.end()) {
      error = label + ": " + file + "object '" + name + "': instanceOf: no template named '" + t + "'";
      return false;
    }
    if (depth > 8) {
      error = label + ": " + file + "object '" + name + "': instanceOf: templates nested too deeply (one holding itself?)";
      return false;
    }
    json copy = *it->second;
    copy["name"] = o["name"];
    copy["$as"] = t;
    for (const char* k : {"tag", "layer", "active", "static", "position", "rotation", "scale", "$file"})
      if (o.contains(k)) copy[k] = o[k];
    for (const char* k : {"components", "children"})
      if (o.contains(k) && o[k].is_array()) {
        if (!copy.contains(k)) copy[k] = json::array();
        for (auto& e : o[k]) copy[k].push_back(e);
      }
    for (auto& [k, v] : o.items())
      if (copy.find(k) == copy.end()) copy[k] = v;  // unknown keys reach the loader, which names them
    copy.erase("instanceOf");
    o = std::move(copy);
    if (o.contains("children") && o["children"].is_array())
      return ExpandIn(o["children"], templates, label, depth + 1, error);
    return true;
  }
  if (o.contains("children") && o["children"].is_array()) return ExpandIn(o["children"], templates, label, depth, error);
  return true;
}

bool ExpandIn(json& objects, const std::map<std::string, const json*>& templates, const std::string& label,
              int depth, std::string& error) {
  for (auto& o : objects)
    if (!ExpandOne(o, templates, label, depth, error)) return false;
  return true;
}
}  // namespace

bool ExpandInstances(json& doc, const std::string& label, std::string& error) {
  if (!doc.is_object()) return true;
  json originals = doc.contains("templates") && doc["templates"].is_array() ? doc["templates"] : json::array();
  std::map<std::string, const json*> templates;
  for (auto& t : originals)
    if (t.is_object() && t.contains("name") && t["name"].is_string()) templates[t["name"].get<std::string>()] = &t;
  if (doc.contains("templates") && doc["templates"].is_array())
    for (auto& t : doc["templates"])
      if (t.is_object() && t.contains("children") && t["children"].is_array() &&
          !ExpandIn(t["children"], templates, label, 1, error))
        return false;
  if (doc.contains("objects") && doc["objects"].is_array()) return ExpandIn(doc["objects"], templates, label, 0, error);
  return true;
}

void Loader::ReadHook(const SceneValue& v, SceneHook& hook) {
  hook.calls.clear();
  hook.calls.resize(v.size());
  std::string base = where_;
  for (size_t i = 0; i < v.size(); ++i) {
    const json& c = *static_cast<const json*>(v.at(i).raw());
    where_ = base + "[" + std::to_string(i) + "]";
    if (!c.is_object() || !c.contains("target") || !c["target"].is_string() || !c.contains("method") ||
        !c["method"].is_string()) {
      Fail("a hook call needs \"target\" (an object path) and \"method\"");
      return;
    }
    for (auto& [k, _] : c.items())
      if (k != "target" && k != "component" && k != "method" && k != "arg") {
        Fail("unknown key '" + k + "' in a hook call");
        return;
      }
    SceneHook::Call& call = hook.calls[i];
    std::string target = c["target"].get<std::string>();
    std::string method = c["method"].get<std::string>();
    const json* arg = c.contains("arg") ? &c["arg"] : nullptr;
    if (arg) {
      if (arg->is_boolean()) call.arg = arg->get<bool>();
      else if (arg->is_number_integer()) {
        SceneValue sv(arg);
        int64_t i = sv.asInteger();
        if (i < INT32_MIN || i > INT32_MAX) return Fail("arg: " + arg->dump() + " is out of range for a 32-bit integer");
        call.arg = static_cast<int32_t>(i);
      } else if (arg->is_number()) {
        double d = arg->get<double>();
        if (!(std::fabs(d) <= 3.4e38)) return Fail("arg: " + arg->dump() + " is out of range for a number");
        call.arg = static_cast<float>(d);
      }
      else if (arg->is_string()) call.arg = arg->get<std::string>();
      else return Fail("a hook argument must be an integer, a number, a boolean or a string");
    }
    if (!c.contains("component")) {
      if (method != "SetActivated") return Fail("'" + method + "' is not a built-in; name the component that has it");
      if (!std::holds_alternative<bool>(call.arg)) return Fail("SetActivated needs \"arg\": true or false");
      call.label = target + " SetActivated";
    } else {
      if (!c["component"].is_string()) return Fail("\"component\" must be a type name");
      std::string type = c["component"].get<std::string>();
      const ClassInfo* cls = Registry::Find(type);
      if (!cls) {
        Soft("unknown component type '" + type + "'");
        if (!error_.empty()) return;
        call.label = "(unresolved) " + target + " " + type + "." + method;
        continue;
      }
      const MethodInfo* m = cls->FindMethod(method);
      if (!m) {
        Soft("'" + method + "' is not a public method of " + type);
        if (!error_.empty()) return;
        call.label = "(unresolved) " + target + " " + type + "." + method;
        continue;
      }
      // The argument must suit the method (an integer is fine where a number is wanted).
      bool ok = true;
      switch (m->arg) {
        case ArgKind::None: ok = !arg; break;
        case ArgKind::Int: ok = std::holds_alternative<int32_t>(call.arg) || !arg; break;
        case ArgKind::Float:
          if (auto* i = std::get_if<int32_t>(&call.arg)) call.arg = static_cast<float>(*i);
          ok = std::holds_alternative<float>(call.arg) || !arg;
          break;
        case ArgKind::Bool: ok = std::holds_alternative<bool>(call.arg) || !arg; break;
        case ArgKind::String: ok = std::holds_alternative<std::string>(call.arg) || !arg; break;
      }
      if (!ok) return Fail("the argument does not suit " + type + "." + method);
      call.component = cls;
      call.method = m;
      call.label = target + " " + type + "." + method;
    }
    std::string where = where_;
    ResolveObject(target, [this, &call, where, cls = call.component](SceneObject* go) {
      if (cls) {
        bool has = false;
        for (auto& comp : go->components()) has = has || cls->isInstance(comp.get());
        if (!has) {
          where_ = where;
          Soft("object '" + go->path() + "' has no " + cls->name + " component");
          return;
        }
      }
      call.target = go;
    });
  }
  where_ = base;
}

}  // namespace

std::shared_ptr<Asset> LoadAssetByType(std::type_index type, const std::string& path) {
  return Loader::LoadAssetShared(type, path, App::RootPath(), [&](const std::string& m) { Log::Error(m); });
}

bool StageScene(const std::string& text, const std::string& label, const std::string& root, StagedScene& out,
                std::string& error, std::vector<std::string>* problems) {
  json doc;
  std::string why;
  if (!ParseJsonText(text, doc, why)) {
    error = label + ": not valid JSON: " + why;
    return false;
  }
  IncludeState includes;
  int64_t included = 0;
  if (!MergeIncludes(doc, label, root, includes, included, error)) return false;
  if (!ExpandInstances(doc, label, error)) return false;
  Loader loader(label, root, problems);
  bool ok = loader.Run(doc, out);
  if (!ok) {
    error = loader.error();
    out = {};
    return false;  // `loader` deletes every staged object on the way out
  }
  out.objects = std::move(loader.created());
  return true;
}

bool ReadSceneFile(const std::string& path, std::string& text, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    error = path + ": no such scene file";
    return false;
  }
  if (st.type() == fs::file_type::directory) {
    error = path + ": is a folder, not a scene file";
    return false;
  }
  if (!ec && st.type() != fs::file_type::regular) {
    error = path + ": is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the scene file";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = path + ": cannot read the scene file";
    return false;
  }
  text = ss.str();
  return true;
}

// ---- Spawn ----

namespace {
class CopyMap final : public RemapContext {
 public:
  std::unordered_map<const Object*, Object*> map;
  Object* Map(Object* original) const override {
    auto it = map.find(original);
    return it == map.end() ? original : it->second;
  }
};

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
    if (dynamic_cast<const Transform*>(c.get())) continue;
    const ClassInfo* cls = c->classInfo();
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
  for (auto& [src, dst] : pairs)
    for (const FieldInfo& f : src->classInfo()->fields) f.copy(dst, src, m);
  for (auto& g : made) w.Adopt(std::move(g));
  w.Link(root, parent);
  if (setPose) root->transform()->SetPose(position, rotation);
  w.RefreshActive(root);
  return root;
}

SceneObject* Spawn(const SceneObject* original, Transform* parent) {
  return Spawn(original, {}, {}, parent, false);
}
SceneObject* Spawn(const SceneObject* original, Vec3 position, Quat rotation, Transform* parent) {
  return Spawn(original, position, rotation, parent, true);
}

}  // namespace dh
