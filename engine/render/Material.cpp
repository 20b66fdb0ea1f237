// Materials: material files (JSON) under assets/, one shared instance per file for the run,
// and inline materials written in a scene file.
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <typeindex>

#include "engine/core/JsonParse.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/JsonColor.h"
#include "engine/render/RenderClasses.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace {

using json = nlohmann::json;

bool ReadVec2(const json& v, Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  double x = v[0].get<double>(), y = v[1].get<double>();
  if (!(std::fabs(x) <= 3.4e38 && std::fabs(y) <= 3.4e38)) return false;  // beyond a float
  out = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}

// Reads the keys of a material object into `m`. `texture` loads a texture path (null when it
// cannot); `fault` hears of each bad key, after which that key keeps its default.
void ReadMaterial(const json& doc, Material& m, const std::function<std::shared_ptr<Texture>(const std::string&)>& texture,
                  const std::function<void(const std::string&)>& fault) {
  if (!doc.is_object()) {
    fault("a material must be a JSON object");
    return;
  }
  for (const auto& [key, v] : doc.items()) {
    bool ok = true;
    if (key == "color") ok = render::ReadColor(v, m.color);
    else if (key == "emission") ok = render::ReadColor(v, m.emission);
    else if (key == "mainTextureScale") ok = ReadVec2(v, m.mainTextureScale);
    else if (key == "mainTextureOffset") ok = ReadVec2(v, m.mainTextureOffset);
    else if (key == "transparent") ok = v.is_boolean() && (m.transparent = v.get<bool>(), true);
    else if (key == "mainTexture") {
      if (v.is_null()) m.mainTexture = nullptr;
      else if (!v.is_string()) ok = false;
      else m.mainTexture = texture(v.get<std::string>());
    } else {
      fault("unknown key '" + key + "'");
      continue;
    }
    if (!ok) fault("'" + key + "' has a value of the wrong type");
  }
}

// Material files stay loaded for the whole run, so a change made in one scene is seen in the next.
std::map<std::string, std::shared_ptr<Material>>& Kept() {
  static std::map<std::string, std::shared_ptr<Material>> kept;
  return kept;
}

std::shared_ptr<Material> LoadMaterialFile(const std::string& fullPath) {
  if (auto it = Kept().find(fullPath); it != Kept().end()) return it->second;
  auto m = std::make_shared<Material>();
  Kept()[fullPath] = m;
  std::ifstream in(fullPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  json doc;
  std::string why;
  if (!ParseJsonText(text.str(), doc, why)) {
    Log::Error("material '" + fullPath + "': not valid JSON (" + why + "); it shows as plain white");
    return m;
  }
  ReadMaterial(
      doc, *m, [](const std::string& p) { return Texture::Load(p); },
      [&](const std::string& why) { Log::Error("material '" + fullPath + "': " + why); });
  return m;
}

}  // namespace

std::shared_ptr<Material> Material::Create() { return std::make_shared<Material>(); }

std::shared_ptr<Material> Material::Load(const std::string& path) {
  return std::static_pointer_cast<Material>(LoadAssetByType(std::type_index(typeid(Material)), path));
}

bool FieldTraits<std::shared_ptr<Material>>::Read(const JsonValue& v, std::shared_ptr<Material>& out, LoadContext& c) {
  if (v.isNull()) {
    out = nullptr;
    return true;
  }
  if (v.isString()) {
    out = std::static_pointer_cast<Material>(c.LoadAsset(std::type_index(typeid(Material)), v.asString()));
    return true;  // LoadAsset reports its own failure
  }
  if (!v.isObject()) return false;
  auto m = std::make_shared<Material>();
  bool fine = true;
  ReadMaterial(
      json::parse(v.Dump()), *m,
      [&](const std::string& p) { return std::static_pointer_cast<Texture>(c.LoadAsset(std::type_index(typeid(Texture)), p)); },
      [&](const std::string& why) {
        if (fine) c.Fail("inline material: " + why);
        fine = false;
      });
  out = m;
  return true;
}

namespace render {
void RegisterMaterialLoader() { Registry::RegisterAsset<Material>(LoadMaterialFile); }
void ForgetMaterials() { Kept().clear(); }
}  // namespace render

}  // namespace dh
