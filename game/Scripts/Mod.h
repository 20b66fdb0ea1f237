#pragma once
// A mod of the mods shop: its name, a price and one re-texturing per affected material. Mods
// are data files in assets/Resources/Mods:
//   {"Name": "Haunted", "Price": 300, "TexturesMods": [
//     {"texture": "Textures/Mods/HauntedWall.png", "color": [0.8, 0.9, 1, 1], "textureScale": [4, 1]}, ...]}
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Render.h"

namespace dh {

/// How one material looks under a mod.
struct TextureMod {
  std::shared_ptr<Texture> texture;  // the main texture (null: plain colour)
  Color color{1, 1, 1, 1};
  Vec2 textureScale{1, 1};           // tiling of the main texture
};

class Mod {
 public:
  int32_t Price = 0;                     // coins; negative marks a mod that cannot be sold
  std::vector<TextureMod> TexturesMods;  // one per affected material, in the shop's order
  std::string name;                      // the file name without extension
  std::string Name;                      // shown in the shop; the file's name when it gives none

  /// Reads the mod file at `path` relative to assets/. Null, after an error line, when the file
  /// is not a JSON object; a faulty price (absent, not a 32-bit integer, negative) is logged and
  /// read as -1, a faulty entry keeps its defaults for what is wrong, and a missing or faulty
  /// name is logged and read as the file's name.
  static std::shared_ptr<Mod> Load(const std::string& path);
};

}  // namespace dh
