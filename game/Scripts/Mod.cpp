/*
 * Turns one JSON data file into a Mod. Load gives up with null when the root cannot be read or is
 * not an object; past that point each faulty value is logged and replaced, so the mod still
 * reaches the shop. ReadNumbers checks the colour and tiling arrays before they are copied into an
 * entry.
 */
#include "Scripts/Mod.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/Json.h"
#include "platform/Log.h"

namespace dh {

namespace {

// `out` needs room for maxCount floats. Slots past the array's length keep the caller's value, so
// a colour [0.8, 0.9, 1] ends with alpha 1. On false `out` may be partly overwritten, so callers
// must drop it.
bool ReadNumbers(const JsonValue& v, size_t minCount, size_t maxCount, float* out) {
  if (!v.isArray() || v.size() < minCount || v.size() > maxCount) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v.at(i).isNumber() || !std::isfinite(v.at(i).asNumber())) return false;
    out[i] = static_cast<float>(v.at(i).asNumber());
  }
  return true;
}

}  // namespace

std::shared_ptr<Mod> Mod::Load(const std::string& path) {
  JsonValue root = JsonValue::ReadDataFile(path);
  if (!root.valid()) return nullptr;
  if (!root.isObject()) {
    Log::Error("mod " + path + ": the file must hold a JSON object");
    return nullptr;
  }
  auto mod = std::make_shared<Mod>();
  mod->name = std::filesystem::path(path).stem().string();

  JsonValue name = root["Name"];
  if (name.isString() && !name.asString().empty()) {
    mod->Name = name.asString();
  } else {
    mod->Name = mod->name;
    Log::Error("mod " + path + ": \"Name\" must be a text (found " + (root.has("Name") ? name.Dump() : std::string("nothing")) +
               "); the shop shows it as '" + mod->Name + "'");
  }

  JsonValue price = root["Price"];
  // The range is checked on the wide integer, so the cast to int32_t below cannot wrap.
  if (!price.isInteger() || price.asInteger() < 0 || price.asInteger() > std::numeric_limits<int32_t>::max()) {
    Log::Error("mod " + path + ": \"Price\" must be a whole number of coins from 0 to 2147483647 (found " +
               (root.has("Price") ? price.Dump() : std::string("nothing")) + "); the mod is not for sale");
    // Not 0, because ModsManager::CheckUnlocks gives mods priced 0 away.
    mod->Price = -1;
  } else {
    mod->Price = static_cast<int32_t>(price.asInteger());
  }

  JsonValue entries = root["TexturesMods"];
  if (!entries.isArray()) {
    Log::Error("mod " + path + ": \"TexturesMods\" must be an array; the mod changes no material");
    return mod;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    JsonValue e = entries.at(i);
    TextureMod t;
    std::string where = "mod " + path + " entry " + std::to_string(i);
    if (e.has("texture")) {
      if (e["texture"].isString()) t.texture = Texture::Load(e["texture"].asString());
      else if (!e["texture"].isNull()) Log::Error(where + ": \"texture\" must be a path under assets/");
    }
    if (e.has("color")) {
      float c[4] = {1, 1, 1, 1};
      if (ReadNumbers(e["color"], 3, 4, c)) t.color = Color{c[0], c[1], c[2], c[3]};
      else Log::Error(where + ": \"color\" must be 3 or 4 numbers");
    }
    if (e.has("textureScale")) {
      float s[2] = {1, 1};
      if (ReadNumbers(e["textureScale"], 2, 2, s)) t.textureScale = Vec2{s[0], s[1]};
      else Log::Error(where + ": \"textureScale\" must be 2 numbers");
    }
    // Pushed even when parts of the entry were faulty: entry i belongs to material i, and skipping
    // one would shift all later entries.
    mod->TexturesMods.push_back(std::move(t));
  }
  return mod;
}

}  // namespace dh
