#pragma once
// The registry: one table of every component class, its scene-settable fields and its public
// methods callable from scene hooks, scheduled methods and animation events. Each class describes itself
// in a static Describe() beside its definition, and is registered once in an explicit list
// (engine/core/EngineRegistry.cpp for the engine, game/GameRegistry.cpp for the game):
//
//   class Door : public Script {
//    public:
//     float speed = 1;
//     Ref<SceneObject> handle;
//     void Open();
//     static void Describe(ClassBuilder<Door>& c) {
//       c.Field("speed", &Door::speed).Field("handle", &Door::handle).Method("Open", &Door::Open);
//     }
//   };
//   Registry::Register<Door>("Door");            // or Register<Door, BaseClass>("Door")
//
// Field types the loader reads: bool, int32_t, float, std::string, Vec2, Vec3, Quat (Euler
// degrees), Color, enums (as integers), Ref<SceneObject>, Ref<Component type>, SceneHook,
// std::shared_ptr<Asset type>, and std::vector of any of these. Other types specialise
// FieldTraits<T> (see below); a reader gets the field's value as a JsonValue (platform/Json.h).
//
// [SECTION] index
//   loading        LoadContext (what a field reader may ask), RemapContext (copies), Asset
//   field types    FieldTraits for the built-in types, CopyFieldValue
//   class table    FieldInfo, MethodInfo, ClassInfo, ClassBuilder
//   registry       Registry::Register, Find, RegisterAsset; CallMethod
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Events.h"
#include "platform/Json.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace dh {

// ---- [SECTION] loading ----

/// What a field reader can ask of the loader. Errors name the file, object path and field.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// Records the load's error (the first one wins) and makes the whole load fail.
  virtual void Fail(const std::string& message) = 0;
  /// Resolves an object path once every object of the scene exists; `done` gets the object
  /// (a dangling path fails the load before `done` would run).
  virtual void ResolveObject(const std::string& path, std::function<void(SceneObject*)> done) = 0;
  /// A template object by name (see the scene file's "templates"); fails when there is none.
  virtual void ResolveTemplate(const std::string& name, std::function<void(SceneObject*)> done) = 0;
  /// Loads an asset of class `type` by path relative to assets/; null (after Fail) on error.
  virtual std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path) = 0;
  /// Reads a hook: a JSON array of calls.
  virtual void ReadHook(const JsonValue& v, SceneHook& hook) = 0;
  /// The folder holding scenes/ and assets/ of the scene being read.
  virtual std::string rootPath() const { return App::RootPath(); }
};

/// Maps objects of a copied subtree to their copies (for Spawn).
class RemapContext {
 public:
  virtual ~RemapContext() = default;
  /// The copy of `original` when it lies inside the copied subtree, else `original` itself.
  virtual Object* Map(Object* original) const = 0;
};

/// Base of file-backed assets (sprites, clips, materials...). Loaded once per path and shared.
class Asset {
 public:
  virtual ~Asset() = default;
  std::string path;  // relative to assets/
  std::string name;  // file name without extension
};

/// Reader and copier of a field type; specialise for new field types.
template <class T, class Enable = void>
struct FieldTraits;

// ---- [SECTION] field types ----
template <> struct FieldTraits<bool> {
  static bool Read(const JsonValue& v, bool& out, LoadContext&) { if (!v.isBool()) return false; out = v.asBool(); return true; }
  static const char* Expected() { return "true or false"; }
};
template <> struct FieldTraits<int32_t> {
  static bool Read(const JsonValue& v, int32_t& out, LoadContext&);
  static const char* Expected() { return "a 32-bit integer"; }
};
template <> struct FieldTraits<float> {
  static bool Read(const JsonValue& v, float& out, LoadContext&) {
    if (!v.isNumber()) return false;
    double d = v.asNumber();
    if (!(std::fabs(d) <= 3.4028234663852886e38)) return false;  // beyond the range of a float
    out = static_cast<float>(d);
    return true;
  }
  static const char* Expected() { return "a number"; }
};
template <> struct FieldTraits<std::string> {
  static bool Read(const JsonValue& v, std::string& out, LoadContext&) { if (!v.isString()) return false; out = v.asString(); return true; }
  static const char* Expected() { return "a string"; }
};
template <> struct FieldTraits<Vec2> {
  static bool Read(const JsonValue& v, Vec2& out, LoadContext&);
  static const char* Expected() { return "an array of 2 numbers"; }
};
template <> struct FieldTraits<Vec3> {
  static bool Read(const JsonValue& v, Vec3& out, LoadContext&);
  static const char* Expected() { return "an array of 3 numbers"; }
};
template <> struct FieldTraits<Quat> {
  static bool Read(const JsonValue& v, Quat& out, LoadContext&);
  static const char* Expected() { return "an array of 3 Euler angles in degrees"; }
};
template <> struct FieldTraits<Color> {
  static bool Read(const JsonValue& v, Color& out, LoadContext&);
  static const char* Expected() { return "an array of 3 or 4 numbers from 0 to 1"; }
};
template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const JsonValue& v, E& out, LoadContext& c) {
    int32_t i = 0;
    if (!FieldTraits<int32_t>::Read(v, i, c)) return false;
    out = static_cast<E>(i);
    return true;
  }
  static const char* Expected() { return "an enumeration value (integer)"; }
};

namespace detail {
bool ReadObjectRef(const JsonValue& v, LoadContext& c, std::function<void(SceneObject*)> done);
}  // namespace detail

/// {"ref": "Path/To/Object"} or {"template": "Name"} or null.
template <> struct FieldTraits<Ref<SceneObject>> {
  static bool Read(const JsonValue& v, Ref<SceneObject>& out, LoadContext& c) {
    return detail::ReadObjectRef(v, c, [&out](SceneObject* go) { out = go; });
  }
  static void Copy(Ref<SceneObject>& dst, const Ref<SceneObject>& src, const RemapContext& m) {
    dst = static_cast<SceneObject*>(m.Map(src.get()));
  }
  static const char* Expected() { return "{\"ref\": path}, {\"template\": name} or null"; }
};

/// {"ref": "Path/To/Object"} (the first component of type T on it) or null.
template <class T> struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static bool Read(const JsonValue& v, Ref<T>& out, LoadContext& c) {
    return detail::ReadObjectRef(v, c, [&out, &c](SceneObject* go) {
      if (!go) { out = nullptr; return; }
      T* comp = go->Get<T>();
      if (!comp) c.Fail("object '" + go->path() + "' has no component of the type this field needs");
      out = comp;
    });
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const RemapContext& m) {
    dst = static_cast<T*>(static_cast<Component*>(m.Map(src.get())));
  }
  static const char* Expected() { return "{\"ref\": path} or null"; }
};

template <class A> struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static bool Read(const JsonValue& v, std::shared_ptr<A>& out, LoadContext& c) {
    if (v.isNull()) { out = nullptr; return true; }
    if (!v.isString()) return false;
    out = std::static_pointer_cast<A>(c.LoadAsset(std::type_index(typeid(A)), v.asString()));
    return true;  // LoadAsset reports its own failure
  }
  static const char* Expected() { return "an asset path (relative to assets/) or null"; }
};

template <> struct FieldTraits<SceneHook> {
  static bool Read(const JsonValue& v, SceneHook& out, LoadContext& c) {
    if (!v.isArray()) return false;
    c.ReadHook(v, out);
    return true;
  }
  static void Copy(SceneHook& dst, const SceneHook& src, const RemapContext& m);
  static const char* Expected() { return "an array of calls"; }
};

template <class E> struct FieldTraits<std::vector<E>> {
  static bool Read(const JsonValue& v, std::vector<E>& out, LoadContext& c) {
    if (!v.isArray()) return false;
    out.clear();
    out.resize(v.size());  // sized first: deferred reference readers hold element addresses
    for (size_t i = 0; i < v.size(); ++i)
      if (!FieldTraits<E>::Read(v.at(i), out[i], c)) {
        // Says which element is wrong; an element reader that failed the load itself wins.
        c.Fail("element [" + std::to_string(i) + "]: expected " + ExpectedOf<E>() + ", found " +
               v.at(i).kindName());
        return false;
      }
    return true;
  }
  static void Copy(std::vector<E>& dst, const std::vector<E>& src, const RemapContext& m) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) CopyField(dst[i], src[i], m);
  }
  static std::string ExpectedText() { return std::string("an array of ") + ExpectedOf<E>(); }
  static const char* Expected() { static const std::string s = ExpectedText(); return s.c_str(); }

  template <class X> static std::string ExpectedOf() { return FieldTraits<X>::Expected(); }
  template <class X> static void CopyField(X& d, const X& s, const RemapContext& m);
};

namespace detail {
template <class T, class = void> struct HasCopy : std::false_type {};
template <class T>
struct HasCopy<T, std::void_t<decltype(FieldTraits<T>::Copy(std::declval<T&>(), std::declval<const T&>(),
                                                            std::declval<const RemapContext&>()))>> : std::true_type {};
}  // namespace detail

/// Copies one field value for Spawn: remaps references, plain assignment otherwise.
template <class T> void CopyFieldValue(T& dst, const T& src, const RemapContext& m) {
  if constexpr (detail::HasCopy<T>::value) FieldTraits<T>::Copy(dst, src, m);
  else dst = src;
}

template <class E> template <class X>
void FieldTraits<std::vector<E>>::CopyField(X& d, const X& s, const RemapContext& m) {
  CopyFieldValue(d, s, m);
}

// ---- [SECTION] class table ----

struct FieldInfo {
  std::string name;
  std::string expected;  // what the loader wants, for error messages
  std::function<bool(Component*, const JsonValue&, LoadContext&)> read;
  std::function<void(Component*, const Component*, const RemapContext&)> copy;
};

enum class ArgKind { None, Int, Float, Bool, String };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component*, const Arg&)> call;
};

class ClassInfo {
 public:
  std::string name;
  const ClassInfo* base = nullptr;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // null for abstract classes
  std::function<bool(const Component*)> isInstance;
  std::vector<FieldInfo> fields;    // own and inherited, in declared order (base first)
  std::vector<MethodInfo> methods;  // own and inherited

  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
  bool IsA(const ClassInfo& other) const;
};

namespace detail {
template <class F> struct MethodArg;
template <class C> struct MethodArg<void (C::*)()> { static constexpr ArgKind kind = ArgKind::None; };
template <class C> struct MethodArg<void (C::*)(int32_t)> { static constexpr ArgKind kind = ArgKind::Int; using type = int32_t; };
template <class C> struct MethodArg<void (C::*)(float)> { static constexpr ArgKind kind = ArgKind::Float; using type = float; };
template <class C> struct MethodArg<void (C::*)(bool)> { static constexpr ArgKind kind = ArgKind::Bool; using type = bool; };
template <class C> struct MethodArg<void (C::*)(std::string)> { static constexpr ArgKind kind = ArgKind::String; using type = std::string; };
template <class C> struct MethodArg<void (C::*)(const std::string&)> { static constexpr ArgKind kind = ArgKind::String; using type = std::string; };
}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class M>
  ClassBuilder& Field(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.expected = FieldTraits<M>::Expected();
    f.read = [member](Component* c, const JsonValue& v, LoadContext& ctx) {
      return FieldTraits<M>::Read(v, static_cast<T*>(c)->*member, ctx);
    };
    f.copy = [member](Component* dst, const Component* src, const RemapContext& m) {
      CopyFieldValue(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, m);
    };
    Replace(info_.fields, std::move(f));
    return *this;
  }

  /// A public method callable by name; `F` is void() or void(int32_t / float / bool / string).
  template <class F>
  ClassBuilder& Method(const char* name, F fn) {
    MethodInfo m;
    m.name = name;
    m.arg = detail::MethodArg<F>::kind;
    m.call = [fn](Component* c, const Arg& a) {
      auto* self = static_cast<T*>(c);
      if constexpr (detail::MethodArg<F>::kind == ArgKind::None) {
        (void)a;
        (self->*fn)();
      } else {
        using A = typename detail::MethodArg<F>::type;
        if (auto* v = std::get_if<A>(&a)) (self->*fn)(*v);
        else (self->*fn)(A{});
      }
    };
    Replace(info_.methods, std::move(m));
    return *this;
  }

 private:
  template <class V> static void Replace(std::vector<V>& list, V&& item) {
    for (auto& e : list)
      if (e.name == item.name) { e = std::move(item); return; }
    list.push_back(std::move(item));
  }
  ClassInfo& info_;
};

// ---- [SECTION] registry ----

namespace Registry {
/// Registers `name` for T (with `Base`'s fields and methods first). `Base` must be registered
/// already; Component means "no registered base".
ClassInfo& Add(std::string name, std::type_index type, const ClassInfo* base);
const ClassInfo* Find(std::string_view name);
const ClassInfo* Find(std::type_index type);

template <class T, class Base = Component>
ClassInfo& Register(const char* name) {
  const ClassInfo* base = std::is_same_v<Base, Component> ? nullptr : Find(std::type_index(typeid(Base)));
  ClassInfo& info = Add(name, std::type_index(typeid(T)), base);
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
  info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
  ClassBuilder<T> b(info);
  if constexpr (requires { T::Describe(b); }) T::Describe(b);
  return info;
}

/// Registers the loader of asset class A (files relative to assets/).
void AddAssetLoader(std::type_index type, std::function<std::shared_ptr<Asset>(const std::string& fullPath)> load);
template <class A> void RegisterAsset(std::function<std::shared_ptr<A>(const std::string& fullPath)> load) {
  AddAssetLoader(std::type_index(typeid(A)), [load](const std::string& p) -> std::shared_ptr<Asset> { return load(p); });
}
}  // namespace Registry

/// Calls a registered method of `c` by name; logs and returns false when there is none.
bool CallMethod(Component* c, std::string_view method, const Arg& arg = {});

}  // namespace dh
