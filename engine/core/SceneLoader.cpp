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
//
// [SECTION] index
//   Loader        the phases: objects and their keys, components and fields, then references
//   hooks         Loader::ReadHook: the calls of a scene hook (keys, argument, method, target)
//   entry points  StageScene, LoadAssetByType
// (Reading files, includes and instances: SceneFiles.cpp. Copies: SceneCopy.cpp.)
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

#include "engine/core/JsonAccess.h"
#include "engine/core/JsonParse.h"
#include "engine/core/SceneFiles.h"
#include "engine/core/World.h"
#include "platform/Log.h"

namespace dh {

// Members keep their file order (JsonValue::memberNames() promises it, and the first fault of a
// component is the first one in the file). Registry.cpp reads the same type.
using json = nlohmann::ordered_json;

namespace detail {
// Defined in Registry.cpp. The signatures must match those definitions, or the program fails to
// link.
std::shared_ptr<Asset> LoadAssetOfType(std::type_index type, const std::string& fullPath);
bool HasAssetLoader(std::type_index type);
}  // namespace detail

namespace {

// The type is part of the key, so one path requested as two asset types gets two cache entries.
struct AssetKey {
  std::type_index type;
  std::string path;
  bool operator<(const AssetKey& o) const { return type != o.type ? type < o.type : path < o.path; }
};
// Weak pointers let an asset die with its last user. The empty entry stays behind, and the next
// request loads the asset again.
std::map<AssetKey, std::weak_ptr<Asset>>& AssetCache() {
  static std::map<AssetKey, std::weak_ptr<Asset>> c;
  return c;
}

using detail::TypeName;

class Loader final : public LoadContext {
 public:
  // A null `problems` makes every broken reference fatal; otherwise those are appended to the list
  // and loading goes on.
  Loader(std::string file, std::string root, std::vector<std::string>* problems = nullptr)
      : file_(std::move(file)), root_(std::move(root)), problems_(problems) {}

  // Fills `out` with raw pointers to roots and templates. The objects stay owned by `created_`
  // until the caller moves them out, so `out` is unusable if that step is skipped. False means
  // `error_` holds the reason.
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
        // ReadObject adopts a template root only while this is null. Without the reset, the second
        // template's paths would be looked up inside the first.
        inTemplate_ = nullptr;
        SceneObject* go = ReadObject(t, nullptr, "", 0);
        if (!go) return false;
        detail::WorldImpl::MarkTemplate(go);
        out.templates.push_back(go);
      }
      templateMode_ = false;
      // Find uses this list to keep plain paths from landing on a template, and FindTemplate
      // searches it, so it must be filled before references are resolved.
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
      // Puts back the position of the field that held the reference; by now `where_` names the
      // last thing read.
      where_ = d.where;
      SceneObject* go = d.isTemplate ? FindTemplate(d.path) : Find(d.path, d.templateRoot, d.scope);
      if (!go) {
        Soft(d.isTemplate ? "no template named '" + d.path + "'" : "no object at path '" + d.path + "'");
        if (!error_.empty()) return false;
        continue;
      }
      // The callback may itself report a fault, as a hook does when the component is missing,
      // hence the check after it. It must not queue another reference, because `deferred_` is
      // being walked.
      d.done(go);
      if (!error_.empty()) return false;
    }
    return error_.empty();
  }

  const std::string& error() const { return error_; }
  // Returned by reference so that StageScene can move the objects out. Those left here are deleted
  // with the Loader.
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
  void ReadHook(const JsonValue& v, SceneHook& hook) override;
  std::string rootPath() const override { return root_; }

  // What comes after reading one hook call: stop the load, leave the call unresolved, or
  // resolve its target.
  enum class HookStep { Stop, Skip, Resolve };
  HookStep ReadHookCall(const json& c, SceneHook::Call& call, std::string& target);
  bool ReadHookArg(const json& arg, SceneHook::Call& call);
  HookStep BindHookMethod(const std::string& type, const std::string& method, const std::string& target, bool hasArg,
                          SceneHook::Call& call);
  void ResolveHookTarget(const std::string& target, SceneHook::Call& call);

  // Static, with the error handler passed in, so that LoadAssetByType can share the cache and
  // checks without a Loader. Each failure calls `fail` once and returns null.
  static std::shared_ptr<Asset> LoadAssetShared(std::type_index type, const std::string& path, const std::string& root,
                                                const std::function<void(const std::string&)>& fail) {
    namespace fs = std::filesystem;
    // The test for ".." looks at the whole string, so a file name such as "a..b.png" is refused as
    // well.
    if (path.empty() || fs::path(path).is_absolute() || path.find("..") != std::string::npos) {
      fail("asset path '" + path + "' must be relative to assets/ and stay inside it");
      return nullptr;
    }
    AssetKey key{type, path};
    // The lookup creates an empty entry for a new key; its lock() gives null, which falls through
    // to loading.
    if (auto hit = AssetCache()[key].lock()) return hit;
    std::string full = (fs::path(root) / "assets" / path).string();
    // With an error_code the query returns false instead of throwing when the path cannot be
    // examined.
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
    // Set before the asset is shared: "textures/wood.png" gets the name "wood". A failed load
    // never reaches the cache, so a later request tries again.
    a->path = path;
    a->name = fs::path(path).stem().string();
    AssetCache()[key] = a;
    return a;
  }

 private:
  // One reference waiting for phase 3. `path` holds a template name when `isTemplate` is set, and
  // `templateRoot` does not own its object.
  struct Deferred {
    std::string path, where;
    SceneObject* templateRoot;
    std::string scope;  // the name paths inside templateRoot start with ("": its own name)
    bool isTemplate;
    std::function<void(SceneObject*)> done;
  };

  // Gives, for example, "(included parts/HUD.json) object 'HUD/Clock'".
  std::string Where(const std::string& objPath) const {
    return (origin_.empty() ? "" : "(included " + origin_ + ") ") + "object '" + objPath + "'";
  }

  // Sets the position and records the fault in one step. It returns false so that callers can
  // return it directly. An empty `objPath` means a fault at the top level of the file, named by
  // `field` alone.
  bool FailAt(const std::string& objPath, const std::string& field, const std::string& message) {
    where_ = objPath.empty() ? field : Where(objPath) + (field.empty() ? "" : ": " + field);
    Fail(message);
    return false;
  }

  // One object of the file and everything under it; null (after Fail) when any of it is wrong.
  SceneObject* ReadObject(const json& o, SceneObject* parent, const std::string& parentPath, int depth) {
    if (!o.is_object()) {
      FailAt(parentPath, "children", std::string("each object must be a JSON object, found ") + TypeName(o));
      return nullptr;
    }
    if (depth >= kMaxObjectDepth) {
      FailAt(parentPath, "children", "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
      return nullptr;
    }
    const std::string* name = ObjectName(o, parentPath);
    if (!name) return nullptr;
    // Messages about this object and everything under it name the included file it came from.
    RestoreOnExit origin{origin_, origin_};
    if (o.contains("$file") && o["$file"].is_string()) origin_ = o["$file"].get<std::string>();
    if (name->find('/') != std::string::npos) {
      FailAt(parentPath + "/" + *name, "name", "names may not contain '/'");
      return nullptr;
    }
    std::string path = parentPath.empty() ? *name : parentPath + "/" + *name;
    SceneObject* go = NewObject(*name, parent);
    // A placed copy of a template: paths inside it that start with the template's name mean
    // this copy, as they do inside the template itself.
    TemplateScope scope{*this, inTemplate_, scope_};
    if (o.contains("$as") && o["$as"].is_string()) {
      scope.set = true;
      inTemplate_ = go;
      scope_ = o["$as"].get<std::string>();
    }
    if (!ReadObjectKeys(o, go, path) || !ReadComponents(o, go, path) || !ReadChildren(o, go, path, depth)) return nullptr;
    return go;
  }

  // Puts a string back as it was when the reading of an object is over.
  struct RestoreOnExit {
    std::string& slot;
    std::string value;
    ~RestoreOnExit() { slot = value; }
  };
  // Puts back the template (and its name) that paths are read against.
  struct TemplateScope {
    Loader& l;
    SceneObject* root;
    std::string name;
    bool set = false;
    ~TemplateScope() {
      if (set) l.inTemplate_ = root, l.scope_ = name;
    }
  };

  // The object's "name": a non-empty string, else null after Fail.
  const std::string* ObjectName(const json& o, const std::string& parentPath) {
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
    return &o["name"].get_ref<const std::string&>();
  }

  // A new object of the load, under `parent` when there is one.
  SceneObject* NewObject(const std::string& name, SceneObject* parent) {
    auto owned = std::make_unique<SceneObject>(name);
    SceneObject* go = owned.get();
    created_.push_back(std::move(owned));
    if (!parent && !inTemplate_ && templateMode_) inTemplate_ = go, scope_.clear();
    if (parent) detail::WorldImpl::LinkChild(parent, go);
    return go;
  }

  // The object's own keys: tag, layer, active, static and its local pose.
  bool ReadObjectKeys(const json& o, SceneObject* go, const std::string& path) {
    for (auto& [k, v] : o.items()) {
      where_ = Where(path) + ": " + k;
      if (k == "name" || k == "components" || k == "children" || k == "$file" || k == "$as") continue;
      JsonValue sv = detail::JsonAccess::View(v);
      if (k == "tag") {
        if (!v.is_string()) return Wrong(v, "a string"), false;
        go->tag = v.get<std::string>();
      } else if (k == "layer") {
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31) return Wrong(v, "an integer from 0 to 31"), false;
        go->layer = v.get<int>();
      } else if (k == "active") {
        if (!v.is_boolean()) return Wrong(v, "true or false"), false;
        detail::WorldImpl::SetActiveOwnRaw(go, v.get<bool>());
      } else if (k == "static") {
        if (!v.is_boolean()) return Wrong(v, "true or false"), false;
        go->fixedInPlace = v.get<bool>();
      } else if (k == "position") {
        Vec3 p;
        if (!FieldTraits<Vec3>::Read(sv, p, *this)) return Wrong(v, FieldTraits<Vec3>::Expected()), false;
        go->transform()->SetLocalPosition(p);
      } else if (k == "rotation") {
        Quat q;
        if (!FieldTraits<Quat>::Read(sv, q, *this)) return Wrong(v, FieldTraits<Quat>::Expected()), false;
        go->transform()->SetLocalRotation(q);
      } else if (k == "scale") {
        Vec3 s;
        if (!FieldTraits<Vec3>::Read(sv, s, *this)) return Wrong(v, FieldTraits<Vec3>::Expected()), false;
        go->transform()->SetLocalScale(s);
      } else {
        FailAt(path, "", "unknown key '" + k + "'");
        return false;
      }
    }
    return true;
  }

  bool ReadComponents(const json& o, SceneObject* go, const std::string& path) {
    if (!o.contains("components")) return true;
    const json& comps = o["components"];
    if (!comps.is_array()) return FailAt(path, "components", "expected an array"), false;
    for (size_t i = 0; i < comps.size(); ++i)
      if (!ReadComponent(comps[i], go, path, i)) return false;
    return true;
  }

  bool ReadChildren(const json& o, SceneObject* go, const std::string& path, int depth) {
    if (!o.contains("children")) return true;
    const json& kids = o["children"];
    if (!kids.is_array()) return FailAt(path, "children", "expected an array"), false;
    for (size_t i = 0; i < kids.size(); ++i) {
      if (!kids[i].is_object())
        return FailAt(path, "children[" + std::to_string(i) + "]",
                      std::string("each object must be a JSON object, found ") + TypeName(kids[i])),
               false;
      if (!ReadObject(kids[i], go, path, depth + 1)) return false;
    }
    return true;
  }

  // Relies on `where_` already naming the field.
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
      if (!f->read(comp, detail::JsonAccess::View(v), *this)) {
        if (error_.empty()) Wrong(v, f->expected);
        return false;
      }
      if (!error_.empty()) return false;
    }
    return true;
  }

  // Splits "House/Kitchen/Door" into the root name "House" and the rest "Kitchen/Door". The
  // enclosing template or placed copy is tried first, then the scene's roots in the order they
  // were created. Null means no match.
  SceneObject* Find(const std::string& path, SceneObject* templateRoot, const std::string& scope = "") const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    auto walk = [&](SceneObject* root) -> SceneObject* {
      if (rest.empty()) return root;
      Transform* t = root->transform()->Find(rest);
      return t ? t->sceneObject() : nullptr;
    };
    // In a placed copy the scope holds the template's name, which is compared instead of the
    // copy's own. If the rest of the path is missing inside, the search goes on among the scene's
    // roots.
    if (templateRoot && (scope.empty() ? templateRoot->name : scope) == first)
      if (SceneObject* g = walk(templateRoot)) return g;
    for (auto& obj : created_) {
      SceneObject* g = obj.get();
      // `created_` also holds children and templates, and neither may start a scene path. When
      // several roots share a name, the search moves on until one of them contains the rest of the
      // path.
      if (g->transform()->parent() || g->name != first || IsTemplateRoot(g)) continue;
      if (SceneObject* hit = walk(g)) return hit;
    }
    return nullptr;
  }

  // The first template with the name wins; null means none has it.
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
  // Set before each key or element is read, so that Fail can name it.
  std::string where_;
  // Empty as long as nothing has failed; tested throughout as the success flag.
  std::string error_;
  std::vector<std::unique_ptr<SceneObject>> created_;
  std::vector<Deferred> deferred_;
  std::vector<SceneObject*> templateRoots_;
  // The template root or placed copy whose inner paths are being read, or null outside both.
  SceneObject* inTemplate_ = nullptr;
  std::string scope_;  // see Deferred::scope
  bool templateMode_ = false;
  std::vector<std::string>* problems_ = nullptr;
  std::string origin_;  // the included file the object being read comes from
};

void Loader::ReadHook(const JsonValue& v, SceneHook& hook) {
  hook.calls.clear();
  hook.calls.resize(v.size());
  std::string base = where_;
  for (size_t i = 0; i < v.size(); ++i) {
    where_ = base + "[" + std::to_string(i) + "]";
    std::string target;
    HookStep step = ReadHookCall(detail::JsonAccess::Node(v.at(i)), hook.calls[i], target);
    if (step == HookStep::Stop) return;
    if (step == HookStep::Resolve) ResolveHookTarget(target, hook.calls[i]);
  }
  where_ = base;
}

// One call of a hook: its keys, its argument, and the method it names (or the built-in).
Loader::HookStep Loader::ReadHookCall(const json& c, SceneHook::Call& call, std::string& target) {
  if (!c.is_object() || !c.contains("target") || !c["target"].is_string() || !c.contains("method") ||
      !c["method"].is_string()) {
    Fail("a hook call needs \"target\" (an object path) and \"method\"");
    return HookStep::Stop;
  }
  for (auto& [k, _] : c.items())
    if (k != "target" && k != "component" && k != "method" && k != "arg") {
      Fail("unknown key '" + k + "' in a hook call");
      return HookStep::Stop;
    }
  target = c["target"].get<std::string>();
  std::string method = c["method"].get<std::string>();
  const json* arg = c.contains("arg") ? &c["arg"] : nullptr;
  if (arg && !ReadHookArg(*arg, call)) return HookStep::Stop;
  if (!c.contains("component")) {
    if (method != "SetActivated") return Fail("'" + method + "' is not a built-in; name the component that has it"), HookStep::Stop;
    if (!std::holds_alternative<bool>(call.arg)) return Fail("SetActivated needs \"arg\": true or false"), HookStep::Stop;
    call.label = target + " SetActivated";
    return HookStep::Resolve;
  }
  if (!c["component"].is_string()) return Fail("\"component\" must be a type name"), HookStep::Stop;
  return BindHookMethod(c["component"].get<std::string>(), method, target, arg != nullptr, call);
}

// The call's "arg": a boolean, a 32-bit integer, a number or a string.
bool Loader::ReadHookArg(const json& arg, SceneHook::Call& call) {
  if (arg.is_boolean()) {
    call.arg = arg.get<bool>();
  } else if (arg.is_number_integer()) {
    int64_t i = detail::JsonAccess::View(arg).asInteger();
    if (i < INT32_MIN || i > INT32_MAX) return Fail("arg: " + arg.dump() + " is out of range for a 32-bit integer"), false;
    call.arg = static_cast<int32_t>(i);
  } else if (arg.is_number()) {
    double d = arg.get<double>();
    if (!(std::fabs(d) <= 3.4e38)) return Fail("arg: " + arg.dump() + " is out of range for a number"), false;
    call.arg = static_cast<float>(d);
  } else if (arg.is_string()) {
    call.arg = arg.get<std::string>();
  } else {
    return Fail("a hook argument must be an integer, a number, a boolean or a string"), false;
  }
  return true;
}

// The registered method `type.method` the call names, and whether its argument suits it. One
// that does not exist leaves the call unresolved when the loader only collects problems.
Loader::HookStep Loader::BindHookMethod(const std::string& type, const std::string& method, const std::string& target,
                                        bool hasArg, SceneHook::Call& call) {
  const ClassInfo* cls = Registry::Find(type);
  const MethodInfo* m = cls ? cls->FindMethod(method) : nullptr;
  if (!m) {
    Soft(cls ? "'" + method + "' is not a public method of " + type : "unknown component type '" + type + "'");
    if (!error_.empty()) return HookStep::Stop;
    call.label = "(unresolved) " + target + " " + type + "." + method;
    return HookStep::Skip;
  }
  // The argument must suit the method (an integer is fine where a number is wanted).
  bool ok = true;
  switch (m->arg) {
    case ArgKind::None: ok = !hasArg; break;
    case ArgKind::Int: ok = std::holds_alternative<int32_t>(call.arg) || !hasArg; break;
    case ArgKind::Float:
      if (auto* i = std::get_if<int32_t>(&call.arg)) call.arg = static_cast<float>(*i);
      ok = std::holds_alternative<float>(call.arg) || !hasArg;
      break;
    case ArgKind::Bool: ok = std::holds_alternative<bool>(call.arg) || !hasArg; break;
    case ArgKind::String: ok = std::holds_alternative<std::string>(call.arg) || !hasArg; break;
  }
  if (!ok) return Fail("the argument does not suit " + type + "." + method), HookStep::Stop;
  call.component = cls;
  call.method = m;
  call.label = target + " " + type + "." + method;
  return HookStep::Resolve;
}

// The call's target object, once every object exists (it must have the named component).
void Loader::ResolveHookTarget(const std::string& target, SceneHook::Call& call) {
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

}  // namespace

// Loads outside a scene load but through the same cache, so an asset still in use is shared.
// Failures are logged and give null.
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
  if (!detail::MergeSceneIncludes(doc, label, root, error)) return false;
  if (!detail::ExpandInstances(doc, label, error)) return false;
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

}  // namespace dh
