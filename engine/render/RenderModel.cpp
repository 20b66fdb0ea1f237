// The render components (renderers, lights, cameras), the render settings of each scene, and
// the registration of the render classes and asset loaders.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "engine/render/JsonColor.h"

#include "engine/core/World.h"
#include "engine/render/RenderClasses.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace render {
void RegisterTextureLoaders();
void RegisterMeshLoader();
void RegisterMaterialLoader();
void ForgetMaterials();
}  // namespace render

namespace {

// One list for each component type, filled by the activation hooks and handed out by reference
// through Renderers(), Lights() and Cameras(). Switching a component on or off while a caller
// walks its list can invalidate that caller's iterators.
template <class T> std::vector<T*>& ListOf() {
  static std::vector<T*> list;
  return list;
}
template <class T> void Add(T* c) {
  auto& l = ListOf<T>();
  if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
}
// Keeps the order of the others, so when the last camera goes the one switched on before it shows
// again. A camera that is not listed is no error, which lets the destructor repeat what
// OnDeactivated did.
template <class T> void Remove(T* c) { std::erase(ListOf<T>(), c); }

// Renderers and lights come and go by the thousand as a scene loads and goes: their lists keep
// each one's place, so adding and taking out cost the same however long the list is. Their order
// does not matter (the renderer sorts what it draws).
template <class T> std::unordered_map<const T*, size_t>& PlaceOf() {
  // Holds for each listed item its index in ListOf<T>(); list and map must change together.
  static std::unordered_map<const T*, size_t> place;
  return place;
}
template <class T> void AddUnordered(T* c) {
  auto& l = ListOf<T>();
  // emplace refuses an item already present, so a second activation adds nothing. The size before
  // push_back is the index the new item gets.
  if (PlaceOf<T>().emplace(c, l.size()).second) l.push_back(c);
}
template <class T> void RemoveUnordered(T* c) {
  auto& l = ListOf<T>();
  auto& place = PlaceOf<T>();
  auto it = place.find(c);
  // Already out, as when the destructor runs after OnDeactivated.
  if (it == place.end()) return;
  size_t i = it->second;
  place.erase(it);
  // The last item fills the gap: taking B out of A, B, C, D moves D to index 1 and shortens the
  // list to A, D, C. When the item is itself the last, this must be skipped, or the map would get
  // back the entry just erased.
  if (i + 1 != l.size()) {
    l[i] = l.back();
    place[l[i]] = i;
  }
  l.pop_back();
}

// ---- render settings ----

struct Values {
  // These defaults stand for each key that a scene's settings leave out or give wrongly.
  bool fog = false;
  Color fogColor{0.02f, 0.02f, 0.03f, 1};
  float fogDensity = 0.15f;
  Color ambient{0.25f, 0.25f, 0.28f, 1};
};

struct SettingsState {
  Values values;
  const void* doc = nullptr;              // the settings document the values were read from
  const detail::WorldImpl* world = nullptr;
  // Needed besides the two pointers: a new document may be allocated at the address of the old one
  // and would then pass for it.
  bool stale = true;                      // a scene is unloading: read again at the next use
};

SettingsState& State() {
  static SettingsState s;
  return s;
}

// `doc` must point to a nlohmann::json, since the cast cannot check it; null gives the defaults.
// Each key is judged alone, so one bad value does not cost the scene its other settings.
Values ReadValues(const void* doc, const std::string& scene) {
  Values out;
  if (!doc) return out;
  const auto& s = *static_cast<const nlohmann::json*>(doc);
  auto bad = [&](const char* key, const char* want) {
    Log::Error("scene '" + scene + "' settings: '" + key + "' must be " + want + "; the default is used");
  };
  if (s.contains("fog")) {
    if (s["fog"].is_boolean()) out.fog = s["fog"].get<bool>();
    else bad("fog", "true or false");
  }
  if (s.contains("fogColor") && !render::ReadColor(s["fogColor"], out.fogColor)) bad("fogColor", "an array of 3 or 4 numbers");
  if (s.contains("fogDensity")) {
    // Anything but a number becomes -1, so the range test below turns it down with the same
    // message.
    double d = s["fogDensity"].is_number() ? s["fogDensity"].get<double>() : -1.0;
    // The upper bound lies just under the largest float, so the cast cannot overflow.
    if (d >= 0 && d <= 3.4e38) out.fogDensity = static_cast<float>(d);
    else bad("fogDensity", "a number of at least 0, within the range of a float");
  }
  if (s.contains("ambientLight") && !render::ReadColor(s["ambientLight"], out.ambient)) bad("ambientLight", "an array of 3 or 4 numbers");
  return out;
}

// The settings of the current scene, read from its file the first time they are needed after a load.
Values& Current() {
  auto& st = State();
  const detail::WorldImpl* w = detail::WorldOrNull();
  const void* doc = w ? w->sceneSettings.get() : nullptr;
  // Any one of the three forces a new read. Otherwise the cached values are returned, with
  // whatever the Atmosphere setters have written into them.
  if (st.stale || doc != st.doc || w != st.world) {
    st.values = ReadValues(doc, w ? w->sceneName : std::string());
    st.doc = doc;
    st.world = w;
    st.stale = false;
  }
  return st.values;
}

// Takes a number from 0 to 2 or an exact, case-sensitive name. The index of the name becomes the
// enum value, so "Directional" reads the same as 1, and kNames must keep the enum's order. On
// failure `out` is left alone.
bool ReadLightType(const JsonValue& v, LightType& out) {
  static constexpr std::array kNames{"Spot", "Directional", "Point"};
  if (v.isInteger()) {
    int64_t i = v.asInteger();
    if (i < 0 || i > 2) return false;
    out = LightType(i);
    return true;
  }
  if (!v.isString()) return false;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (v.asString() == kNames[i]) {
      out = LightType(i);
      return true;
    }
  return false;
}

}  // namespace

// ---- MeshView ----

std::shared_ptr<const Mesh> MeshView::drawnMesh() const {
  // A mesh of its own wins over the primitive.
  if (mesh) return mesh;
  return Mesh::Primitive(primitive);
}
const std::shared_ptr<Material>& MeshView::drawnMaterial() const {
  // Follow the chain; a chain longer than any scene needs is a loop.
  const MeshView* r = this;
  // With two renderers following each other, 16 hops end back at the one that was asked, so it
  // gets its own material. The result is a reference into the renderer reached and lasts no longer
  // than that renderer.
  for (int hops = 0; hops < 16; ++hops) {
    const MeshView* next = r->followMaterialOf.get();
    if (!next || next == this) return r->material;
    r = next;
  }
  return r->material;
}
namespace {
std::vector<std::pair<render::RendererGoneListener, void*>>& GoneListeners() {
  static std::vector<std::pair<render::RendererGoneListener, void*>> list;
  return list;
}
}  // namespace

void render::AddRendererGoneListener(RendererGoneListener listener, void* context) {
  GoneListeners().emplace_back(listener, context);
}
void render::RemoveRendererGoneListener(RendererGoneListener listener, void* context) {
  // Only entries equal in both listener and context go, so the same function stays registered for
  // other contexts.
  std::erase(GoneListeners(), std::pair{listener, context});
}

MeshView::~MeshView() {
  // Out of the list first, so a listener that reads Renderers() no longer finds this one.
  // Listeners must not add or remove listeners during the loop, which walks the live list.
  RemoveUnordered(this);
  for (const auto& [listener, context] : GoneListeners()) listener(this, context);
}
void MeshView::OnActivated() { AddUnordered(this); }
void MeshView::OnDeactivated() { RemoveUnordered(this); }
void MeshView::Describe(ClassBuilder<MeshView>& c) {
  c.Field("primitive", &MeshView::primitive)
      .Field("mesh", &MeshView::mesh)
      .Field("material", &MeshView::material)
      .Field("size", &MeshView::size)
      .Field("center", &MeshView::center)
      .Field("followMaterialOf", &MeshView::followMaterialOf);
}

// ---- Light ----

bool FieldTraits<LightType>::Read(const JsonValue& v, LightType& out, LoadContext&) { return ReadLightType(v, out); }

Light::~Light() { RemoveUnordered(this); }
void Light::OnActivated() { AddUnordered(this); }
void Light::OnDeactivated() { RemoveUnordered(this); }
void Light::Describe(ClassBuilder<Light>& c) {
  c.Field("lightType", &Light::lightType)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle);
}

// ---- Camera ----

Camera* Camera::Shown() {
  auto& l = ListOf<Camera>();
  return l.empty() ? nullptr : l.back();
}
Camera::~Camera() { Remove(this); }
// With cameras A, B listed, activating A again gives B, A. Add alone would leave A in its old
// place, as it skips what is already listed.
void Camera::OnActivated() {
  Remove(this);  // switched on again: it takes the view
  Add(this);
}
void Camera::OnDeactivated() { Remove(this); }
void Camera::Describe(ClassBuilder<Camera>& c) {
  c.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearPlane", &Camera::nearPlane)
      .Field("farPlane", &Camera::farPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
}

// ---- Atmosphere ----

bool Atmosphere::fog() { return Current().fog; }
// Changes the cached values, not the scene's document, so the next reread drops it. The other
// setters work the same way.
void Atmosphere::SetFog(bool on) { Current().fog = on; }
Color Atmosphere::fogColor() { return Current().fogColor; }
void Atmosphere::SetFogColor(Color c) { Current().fogColor = c; }
float Atmosphere::fogDensity() { return Current().fogDensity; }
void Atmosphere::SetFogDensity(float d) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(d >= 0)) {
    Log::Error("Atmosphere::SetFogDensity: " + std::to_string(d) + " is not a density (at least 0); ignored");
    return;
  }
  Current().fogDensity = d;
}
Color Atmosphere::ambientLight() { return Current().ambient; }
void Atmosphere::SetAmbientLight(Color c) { Current().ambient = c; }

// ---- engine side ----

namespace render {

const std::vector<MeshView*>& Renderers() { return ListOf<MeshView>(); }
const std::vector<Light*>& Lights() { return ListOf<Light>(); }
const std::vector<Camera*>& Cameras() { return ListOf<Camera>(); }

namespace {
float g_brightness = 1;
}  // namespace

void SetViewBrightness(float brightness) {
  // NaN or infinity keeps the brightness in effect; a finite value outside the range is cut to it,
  // so 3 becomes 2.
  if (std::isfinite(brightness)) g_brightness = std::clamp(brightness, kMinBrightness, kMaxBrightness);
}
float ViewBrightness() { return g_brightness; }
// At brightness 2 a level of 0.25 is shown at 0.5, at brightness 0.5 it is shown at 0.0625. The
// division is sound because g_brightness starts at 1 and is only set within its limits.
float ShownLevel(float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 1.0f / g_brightness); }

void ResetForNewEngine() {
  ForgetMaterials();
  // The fresh state is stale, so the next use reads the settings even if the world and document
  // addresses are unchanged.
  State() = SettingsState{};
}

// Only marks the values; Current() does the reading when somebody next asks for a setting.
void RenderSystem::SceneUnloading() { State().stale = true; }

}  // namespace render

void RegisterRenderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  render::RegisterTextureLoaders();
  render::RegisterMeshLoader();
  render::RegisterMaterialLoader();
  Registry::Register<MeshView>("MeshView");
  Registry::Register<Light>("Light");
  Registry::Register<Camera>("Camera");
}

}  // namespace dh
