// Textures and sprites: PNG and JPEG decoding and PNG encoding with stb_image.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <typeindex>

#include "engine/core/SceneLoader.h"
#include "engine/render/RenderClasses.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace {

uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The pixels of an image file or buffer, decoded to RGBA; false with `why` when it is not one.
bool DecodePng(const uint8_t* data, size_t size, int& w, int& h, std::vector<uint8_t>& out, std::string& why) {
  // stb_image takes the length as an int, so a larger size has to be refused before the cast
  // below.
  if (size == 0 || size > size_t(INT32_MAX)) {
    why = size == 0 ? "it is empty" : "it is too large";
    return false;
  }
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, which is why the copy below counts 4 bytes
  // a pixel; `channels` receives the file's own count.
  stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
  if (!px) {
    why = std::string("it is not an image that can be decoded (") + stbi_failure_reason() + ")";
    return false;
  }
  // The pixels are copied out because stb_image allocated the buffer and it must go back through
  // stbi_image_free.
  out.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Loads a picture file; a file that cannot be read is logged and gives one white pixel.
std::shared_ptr<Texture> LoadTextureFile(const std::string& fullPath) {
  auto t = std::make_shared<Texture>();
  std::vector<uint8_t> bytes;
  if (!ReadFile(fullPath, bytes)) {
    Log::Error("texture '" + fullPath + "': cannot open the file; it shows as white");
    return t;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  std::string why;
  if (!DecodePng(bytes.data(), bytes.size(), w, h, px, why)) {
    Log::Error("texture '" + fullPath + "': " + why + "; it shows as white");
    return t;
  }
  t->SetRgba(w, h, std::move(px));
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
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  std::string why;
  // Unlike LoadTextureFile, a failure here is not logged: it returns false and the texture keeps
  // its present picture.
  if (!DecodePng(bytes.data(), bytes.size(), w, h, px, why)) return false;
  return SetRgba(w, h, std::move(px));
}

// Everything is checked before anything is changed, so a refused call leaves size, pixels and
// version as they were. The other methods index and encode pixels_ by width_ and height_, so the
// three must only change together. version_ goes up with each accepted picture, even one equal to
// the last.
bool Texture::SetRgba(int32_t width, int32_t height, std::vector<uint8_t> rgba) {
  if (width < 1 || height < 1 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
  return true;
}

std::vector<uint8_t> Texture::EncodePng() const {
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
