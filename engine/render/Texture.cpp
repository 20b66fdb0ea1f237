// Textures and sprites: PNG and JPEG decoding (PictureDecode) and PNG encoding with stb_image_write.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <typeindex>

#include "engine/core/SceneLoader.h"
#include "engine/render/PictureDecode.h"
#include "engine/render/RenderClasses.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace {

using render::DecodePicture;
using render::Picture;
using render::PictureLimits;

uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Texture and skin files, and icon files in the data folder, may have been replaced by anyone:
// they get the same limits as a downloaded picture, with room for larger files.
constexpr PictureLimits kFileLimits{16u << 20, 4096, 4096 * 4096};

// The file's bytes; false when it cannot be read or is larger than a picture file may be (then
// `why` says so).
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kFileLimits.maxBytes) {
    why = "it is " + std::to_string(size) + " bytes, more than " + std::to_string(kFileLimits.maxBytes);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open the file";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Loads a picture file; a file that cannot be read is logged and gives one white pixel.
std::shared_ptr<Texture> LoadTextureFile(const std::string& fullPath) {
  auto t = std::make_shared<Texture>();
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadFile(fullPath, bytes, why)) {
    Log::Error("texture '" + fullPath + "': " + why + "; it shows as white");
    return t;
  }
  Picture picture;
  if (!DecodePicture(bytes.data(), bytes.size(), kFileLimits, picture, why)) {
    Log::Error("texture '" + fullPath + "': " + why + "; it shows as white");
    return t;
  }
  t->SetRgba(picture.width, picture.height, std::move(picture.rgba));
  return t;
}

// A sprite with its picture.
class TextureSprite final : public Sprite {
 public:
  // Sprites::TextureOf reaches this by a dynamic_cast, as the Sprite base is what callers hold.
  std::shared_ptr<Texture> texture;
};

void WriteToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  // Appends, so the result does not depend on how many pieces the encoder delivers.
  out->insert(out->end(), p, p + size);
}

}  // namespace

// ---- Texture ----

Color Texture::PixelAt(int32_t x, int32_t y) const {
  // Outside the picture the answer is opaque black, not an error. Inside, rows follow one another
  // without padding: at width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 1};
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::shared_ptr<Texture> Texture::Create(int32_t width, int32_t height, Color fill) {
  auto t = std::make_shared<Texture>();
  // Sizes below 1 are raised to 1, so a request for 0 x 5 gives a 1 x 5 texture and SetRgba below
  // gets a size it accepts.
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
  const uint8_t c[4] = {Byte(fill.r), Byte(fill.g), Byte(fill.b), Byte(fill.a)};
  for (size_t i = 0; i < px.size(); i += 4) std::copy(c, c + 4, px.begin() + std::ptrdiff_t(i));
  t->SetRgba(width, height, std::move(px));
  return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  // The cast is unchecked; it relies on the loader registered for this type index,
  // LoadTextureFile, returning a Texture.
  return std::static_pointer_cast<Texture>(LoadAssetByType(std::type_index(typeid(Texture)), path));
}

bool Texture::Decode(const std::vector<uint8_t>& bytes) {
  Picture picture;
  std::string why;
  if (!DecodePicture(bytes.data(), bytes.size(), kFileLimits, picture, why)) return false;
  return SetRgba(picture.width, picture.height, std::move(picture.rgba));
}

bool Texture::SetRgba(int32_t width, int32_t height, std::vector<uint8_t> rgba) {
  if (width < 1 || height < 1 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
  png_.reset();
  return true;
}

bool Texture::SetRgba(int32_t width, int32_t height, std::vector<uint8_t> rgba, std::vector<uint8_t> png) {
  if (!SetRgba(width, height, std::move(rgba))) return false;
  if (!png.empty()) png_ = std::make_shared<const std::vector<uint8_t>>(std::move(png));
  pngVersion_ = version_;
  return true;
}

std::vector<uint8_t> Texture::EncodePng() const {
  if (png_ && pngVersion_ == version_) return *png_;
  std::vector<uint8_t> out;
  stbi_write_png_to_func(WriteToVector, &out, width_, height_, 4, pixels_.data(), width_ * 4);
  return out;
}

// ---- Sprites ----

std::shared_ptr<Texture> Sprites::TextureOf(const Sprite* sprite) {
  // Gives null for a null sprite as well as for one of another class, since dynamic_cast turns
  // both into null.
  if (auto* s = dynamic_cast<const TextureSprite*>(sprite)) return s->texture;
  return nullptr;
}

std::shared_ptr<Sprite> Sprites::Create(std::shared_ptr<Texture> texture) {
  if (!texture) return nullptr;
  auto s = std::make_shared<TextureSprite>();
  // The name must be read before the next line moves the pointer away.
  s->name = texture->name;
  s->texture = std::move(texture);
  return s;
}

namespace render {
void RegisterTextureLoaders() {
  Registry::RegisterAsset<Texture>(LoadTextureFile);
  // Sprites decode their picture when they load (this replaces the core's picture-less sprite).
  Registry::RegisterAsset<Sprite>([](const std::string& fullPath) -> std::shared_ptr<Sprite> {
    auto s = std::make_shared<TextureSprite>();
    // A picture that cannot be read still gives a sprite, holding the white texture.
    s->texture = LoadTextureFile(fullPath);
    return s;
  });
}
}  // namespace render

}  // namespace dh
