// The class table and the built-in field readers.
#include "platform/Registry.h"

#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "platform/Log.h"

namespace dh {

namespace {
// Keeps one process-wide table of classes, looked up by name or by C++ type, and reads JSON values
// into typed fields. Registry::Add fills the table; the Find functions, the ClassInfo lookups and
// CallMethod read it, and asset loaders sit beside it keyed by type. The classes vector owns each
// ClassInfo while both indexes hold raw pointers to it, so an entry can't leave the vector without
// leaving them too.
struct Tables {
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::map<std::string, ClassInfo*, std::less<>> byName;
  std::unordered_map<std::type_index, ClassInfo*> byType;
  std::unordered_map<std::type_index, std::function<std::shared_ptr<Asset>(const std::string&)>> assetLoaders;
};
// Built on the first call, so static initializers in other files can register classes whatever
// order they run in.
Tables& T() {
  static Tables t;
  return t;
}
}  // namespace

// ---- built-in readers ----
bool FieldTraits<int32_t>::Read(const JsonValue& v, int32_t& out, LoadContext&) {
  if (!v.isInteger()) return false;
  int64_t i = v.asInteger();
  // Compared in 64 bits before narrowing: 2147483648 is refused here rather than wrapping to
  // -2147483648.
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(i);
  return true;
}

namespace {
// An array of minN to maxN numbers, each within the range of a float. A wrong element is
// named by its index.
bool Numbers(const JsonValue& v, size_t minN, size_t maxN, float* out, LoadContext& c) {
  // The upper bound also protects out, which has room for maxN floats only. A wrong shape returns
  // false with no message from here, unlike a wrong element.
  if (!v.isArray() || v.size() < minN || v.size() > maxN) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    JsonValue e = v.at(i);
    if (!e.isNumber()) {
      c.Fail("element [" + std::to_string(i) + "]: expected a number, found " + e.kindName());
      return false;
    }
    double d = e.asNumber();
    // Written as a negated <= so that NaN fails too. 1e39 fits a double but not a float, and
    // converting it would be undefined.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) {
      c.Fail("element [" + std::to_string(i) + "]: " + e.Dump() + " is out of range for a number");
      return false;
    }
    out[i] = static_cast<float>(d);
  }
  return true;
}
}  // namespace

bool FieldTraits<Vec2>::Read(const JsonValue& v, Vec2& out, LoadContext& c) {
  float f[2];
  if (!Numbers(v, 2, 2, f, c)) return false;
  out = {f[0], f[1]};
  return true;
}
bool FieldTraits<Vec3>::Read(const JsonValue& v, Vec3& out, LoadContext& c) {
  float f[3];
  if (!Numbers(v, 3, 3, f, c)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}
// Takes three Euler angles, not quaternion components, so an array of four is refused.
bool FieldTraits<Quat>::Read(const JsonValue& v, Quat& out, LoadContext& c) {
  float f[3];
  if (!Numbers(v, 3, 3, f, c)) return false;
  out = Quat::FromEuler({f[0], f[1], f[2]});
  return true;
}
bool FieldTraits<Color>::Read(const JsonValue& v, Color& out, LoadContext& c) {
  // Alpha starts at 1 and Numbers writes only the elements present, so [0.2, 0.4, 0.6] gives an
  // opaque color.
  float f[4] = {1, 1, 1, 1};
  if (!Numbers(v, 3, 4, f, c)) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

// Null is a valid reference and calls done at once. Otherwise done goes to the context, and true
// means only that the shape was accepted, not that a target was found.
bool detail::ReadObjectRef(const JsonValue& v, LoadContext& c, std::function<void(SceneObject*)> done) {
  if (v.isNull()) {
    done(nullptr);
    return true;
  }
  // Exactly one key, so an object with both "ref" and "template" is refused instead of one
  // silently winning.
  if (!v.isObject() || v.size() != 1) return false;
  if (v.has("ref") && v["ref"].isString()) {
    c.ResolveObject(v["ref"].asString(), std::move(done));
    return true;
  }
  if (v.has("template") && v["template"].isString()) {
    c.ResolveTemplate(v["template"].asString(), std::move(done));
    return true;
  }
  return false;
}

void FieldTraits<SceneHook>::Copy(SceneHook& dst, const SceneHook& src, const RemapContext& m) {
  dst.calls = src.calls;
  // The cast relies on Map returning an object of the same kind as it was given.
  for (auto& call : dst.calls) call.target = static_cast<SceneObject*>(m.Map(call.target.get()));
}

// ---- ClassInfo ----
const FieldInfo* ClassInfo::FindField(std::string_view n) const {
  // Inherited fields are found without walking base, because Add copied them into this list.
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const MethodInfo* ClassInfo::FindMethod(std::string_view n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}
bool ClassInfo::IsA(const ClassInfo& other) const {
  // Starts at this, so a class counts as its own kind. Comparing addresses works because Add keeps
  // one ClassInfo per type.
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

ClassInfo& Registry::Add(std::string name, std::type_index type, const ClassInfo* base) {
  auto& t = T();
  if (auto it = t.byType.find(type); it != t.byType.end()) return *it->second;  // registered once
  auto info = std::make_unique<ClassInfo>();
  info->name = std::move(name);
  info->type = type;
  info->base = base;
  if (base) {
    // A snapshot: fields or methods given to the base later don't reach this class, so a base must
    // be complete before its derived classes are added.
    info->fields = base->fields;
    info->methods = base->methods;
  }
  // Taken before the move. The ClassInfo lives on the heap, so this pointer stays good when the
  // vector grows.
  ClassInfo* raw = info.get();
  t.classes.push_back(std::move(info));
  t.byName[raw->name] = raw;
  t.byType[type] = raw;
  return *raw;
}

const ClassInfo* Registry::Find(std::string_view name) {
  auto& t = T();
  auto it = t.byName.find(name);
  return it == t.byName.end() ? nullptr : it->second;
}

const ClassInfo* Registry::Find(std::type_index type) {
  auto& t = T();
  auto it = t.byType.find(type);
  return it == t.byType.end() ? nullptr : it->second;
}

const ClassInfo* ClassInfoOf(const std::type_info& type) { return Registry::Find(std::type_index(type)); }

void Registry::AddAssetLoader(std::type_index type, std::function<std::shared_ptr<Asset>(const std::string&)> load) {
  T().assetLoaders[type] = std::move(load);
}

namespace detail {
std::shared_ptr<Asset> LoadAssetOfType(std::type_index type, const std::string& fullPath) {
  auto& loaders = T().assetLoaders;
  auto it = loaders.find(type);
  if (it == loaders.end()) return nullptr;
  return it->second(fullPath);
}
bool HasAssetLoader(std::type_index type) { return T().assetLoaders.count(type) != 0; }
}  // namespace detail

bool CallMethod(Component* c, std::string_view method, const Arg& arg) {
  if (!c) return false;
  const ClassInfo* cls = c->classInfo();
  const MethodInfo* m = cls ? cls->FindMethod(method) : nullptr;
  if (!m) {
    // Log::Error drops a line it already remembers, so a call repeated every frame doesn't flood
    // the log.
    Log::Error("'" + std::string(method) + "' is not a registered method of " + (cls ? cls->name : std::string("this class")) +
               " on '" + c->sceneObject()->path() + "'");
    return false;
  }
  m->call(c, arg);
  return true;
}

}  // namespace dh
