#pragma once
// [SECTION] index
//   Texture          pixels from a PNG (or JPEG) under assets/, or made in code; decode, encode
//   Sprites          the picture of a widget: a sprite over a texture
//   Mesh             a triangle mesh: a primitive, or an OBJ file under assets/
//   Material         main texture, colour, main-texture scale and offset; one instance per file
//   MeshView     draws a mesh with a material at its object
//   Light            point, spot or directional light
//   Camera           the view; the last camera switched on is the one that shows
//   Atmosphere   ambient light and the global fog (the game's dark mode)
//
// Everything here works without a window: headless runs keep the same materials, textures,
// cameras and fog switch, and only the window draws them.
//
// Scene data, for example:
//   {"settings": {"ambientLight": [0.2, 0.2, 0.25], "fog": false, "fogColor": [0, 0, 0],
//                 "fogDensity": 0.12},
//    "objects": [
//     {"name": "Floor", "components": [
//        {"type": "MeshView", "primitive": "Box", "size": [20, 1, 8],
//         "material": "Materials/Floor.json"}]},
//     {"name": "Chair", "components": [
//        {"type": "MeshView", "mesh": "Meshes/Chair.obj",
//         "material": {"color": [0.4, 0.3, 0.2], "mainTexture": "Textures/Wood.png"}}]},
//     {"name": "Lamp", "position": [0, 2.4, 0], "components": [
//        {"type": "Light", "lightType": "Point", "range": 8}]}]}
// A material file (assets/Materials/Floor.json):
//   {"color": [1, 1, 1, 1], "mainTexture": "Textures/Boards.png", "mainTextureScale": [4, 2],
//    "mainTextureOffset": [0, 0], "emission": [0, 0, 0], "transparent": false}
// Every key is optional. An unknown key, a value of the wrong type or a texture that cannot be
// read is logged as an error naming the file; the material then keeps its default for that key.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/TouchControls.h"
#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

// ---------------------------------------------------------------------------------------------
// [SECTION] Texture
// ---------------------------------------------------------------------------------------------

/// A picture in memory: RGBA, 8 bits a channel, rows from the top. Files under assets/ load
/// once per path and are shared. A file that cannot be decoded is logged and loads as a single
/// white pixel (the scene still loads).
class Texture : public Asset {
 public:
  enum class Wrap : int32_t { Repeat = 0, Clamp = 1 };
  Wrap wrapMode = Wrap::Repeat;  // how the texture continues beyond 0..1 (tiling repeats)
  bool smooth = true;            // bilinear filtering and mipmaps; false: nearest pixel

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  /// width * height * 4 bytes.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// The pixel at (x, y), y from the top; opaque black outside the picture.
  Color PixelAt(int32_t x, int32_t y) const;

  /// A new texture of `width` x `height` pixels of `fill` (each at least 1).
  static std::shared_ptr<Texture> Create(int32_t width, int32_t height, Color fill = {1, 1, 1, 1});
  /// The texture at `path` relative to assets/ (shared with every other user of the file);
  /// null, after a log line, when there is no such file.
  static std::shared_ptr<Texture> Load(const std::string& path);

  /// Replaces the pixels by a PNG or JPEG image in `bytes` (the size becomes the image's).
  /// False, with the texture unchanged, when the bytes are not an image it can decode.
  bool Decode(const std::vector<uint8_t>& bytes);
  /// Replaces the pixels; `rgba` must hold width * height * 4 bytes (else false, unchanged).
  bool SetRgba(int32_t width, int32_t height, std::vector<uint8_t> rgba);
  /// The same, with `png`: a PNG file of exactly these pixels (made off the main thread), which
  /// EncodePng then gives as it is until the pixels change.
  bool SetRgba(int32_t width, int32_t height, std::vector<uint8_t> rgba, std::vector<uint8_t> png);
  /// The picture as a PNG file.
  std::vector<uint8_t> EncodePng() const;

  /// Grows with every change of the pixels (the renderer uploads again).
  uint64_t version() const { return version_; }

 private:
  int32_t width_ = 1, height_ = 1;
  std::vector<uint8_t> pixels_ = {255, 255, 255, 255};
  uint64_t version_ = 1;
  std::shared_ptr<const std::vector<uint8_t>> png_;  // the PNG of version pngVersion_, when known
  uint64_t pngVersion_ = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Sprites
// ---------------------------------------------------------------------------------------------

namespace Sprites {
/// The texture a sprite shows (sprites loaded from a PNG under assets/ and sprites made with
/// Create have one; null otherwise).
std::shared_ptr<Texture> TextureOf(const Sprite* sprite);
/// A sprite covering the whole of `texture` (null when `texture` is null).
std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
}  // namespace Sprites

// ---------------------------------------------------------------------------------------------
// [SECTION] Mesh
// ---------------------------------------------------------------------------------------------

/// Shapes every renderer can draw without a file. Sizes before the renderer's `size`:
///   Box       a 1 m cube centred on the origin
///   Plane     10 m x 10 m in the XZ plane, facing up (+Y)
///   Quad      1 m x 1 m in the XY plane, facing -Z (toward a camera looking along +Z)
///   Cylinder  1 m across, 2 m tall along Y, centred
///   Sphere    1 m across
///   Capsule   1 m across, 2 m tall along Y, caps included, centred
enum class PrimitiveType : int32_t { Box = 0, Plane, Quad, Cylinder, Sphere, Capsule };
template <> struct FieldTraits<PrimitiveType> {
  static bool Read(const JsonValue& v, PrimitiveType& out, LoadContext& c);
  static const char* Expected() { return "a primitive name: Box, Plane, Quad, Cylinder, Sphere or Capsule"; }
};

/// Triangles with normals and texture coordinates, in the object's frame (metres).
/// OBJ files are read as exported by common modelling tools (right-handed, +Y up): the X axis
/// is mirrored into this game's left-handed frame and the triangles' winding follows. Faces
/// with more than three corners are split. A file that cannot be read is logged and loads as
/// an empty mesh (nothing is drawn; the scene still loads).
class Mesh : public Asset {
 public:
  struct Vertex {
    Vec3 position;  // m
    Vec3 normal;    // unit
    Vec2 uv;        // texture coordinates, (0, 0) at the lower left of the texture
  };
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle, clockwise seen from the front
  Vec3 boundsMin, boundsMax;      // m, box around every vertex

  /// The shared mesh of a primitive.
  static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
  /// Recomputes boundsMin / boundsMax from the vertices.
  void RecalculateBounds();
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Material
// ---------------------------------------------------------------------------------------------

/// How a surface looks. A material file loads once and its one instance is shared by every
/// renderer (in every scene) that names it, for the whole run: changing it changes every object
/// that wears it, in this scene and the next.
class Material : public Asset {
 public:
  Color color{1, 1, 1, 1};                // multiplies the texture; alpha is opacity when transparent
  std::shared_ptr<Texture> mainTexture;   // null: plain colour
  Vec2 mainTextureScale{1, 1};            // tiling: repeats of the texture across the mesh's 0..1
  Vec2 mainTextureOffset{0, 0};           // shift of the texture, in repeats
  Color emission{0, 0, 0, 1};             // light of its own, added after lighting and fog
  bool transparent = false;               // blended by alpha, drawn after opaque surfaces

  void SetColor(Color c) { color = c; }
  void SetMainTexture(std::shared_ptr<Texture> t) { mainTexture = std::move(t); }
  void SetMainTextureScale(Vec2 s) { mainTextureScale = s; }
  void SetMainTextureOffset(Vec2 o) { mainTextureOffset = o; }

  /// A new material of its own (not shared with any file).
  static std::shared_ptr<Material> Create();
  /// The material file at `path` relative to assets/ (the one shared instance); null, after a
  /// log line, when there is no such file.
  static std::shared_ptr<Material> Load(const std::string& path);
};

/// A material field reads a file path ("Materials/Floor.json", the shared instance), an inline
/// object with the keys of a material file (a material of that renderer alone), or null.
template <> struct FieldTraits<std::shared_ptr<Material>> {
  static bool Read(const JsonValue& v, std::shared_ptr<Material>& out, LoadContext& c);
  static const char* Expected() { return "a material path (relative to assets/), an inline material object or null"; }
};

// ---------------------------------------------------------------------------------------------
// [SECTION] MeshView
// ---------------------------------------------------------------------------------------------

/// Draws a mesh at its object's pose and scale while it is enabled and its object active.
class MeshView : public Component {
 public:
  PrimitiveType primitive = PrimitiveType::Box;  // the shape when there is no mesh file
  std::shared_ptr<Mesh> mesh;                    // a mesh file (OBJ) under assets/; wins over primitive
  std::shared_ptr<Material> material;            // null: plain light grey
  Vec3 size{1, 1, 1};                            // scales the mesh in the object's frame, before the object's scale
  Vec3 center;                                   // m, offset of the mesh in the object's frame
  /// Set: this renderer is drawn with whatever material that renderer draws with, so one
  /// renderer dresses a whole model (the limbs of a figure follow its torso). Its own
  /// `material` is used again once that renderer is gone. A loop of followers falls back to
  /// the own material of the renderer where the loop closes.
  Ref<MeshView> followMaterialOf;

  /// The renderer's own material (shared: changing it changes every renderer that wears it).
  const std::shared_ptr<Material>& materialShared() const { return material; }
  void SetMaterial(std::shared_ptr<Material> m) { material = std::move(m); }
  /// The material this renderer is drawn with: the followed renderer's, else its own.
  const std::shared_ptr<Material>& drawnMaterial() const;
  /// The mesh drawn: the mesh file if there is one, else the primitive.
  std::shared_ptr<const Mesh> drawnMesh() const;

  ~MeshView() override;
  void OnActivated() override;
  void OnDeactivated() override;
  static void Describe(ClassBuilder<MeshView>& c);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Light
// ---------------------------------------------------------------------------------------------

enum class LightType : int32_t { Spot = 0, Directional = 1, Point = 2 };
template <> struct FieldTraits<LightType> {
  static bool Read(const JsonValue& v, LightType& out, LoadContext& c);
  static const char* Expected() { return "a light type: Spot, Directional or Point (or 0, 1, 2)"; }
};

/// A light at its object. A spot and a directional light shine along the object's forward
/// (+Z). Up to 8 lights light a frame, of which up to 4 directional (with more, the directional
/// ones first, then the strongest near the camera); a surface takes the ones that reach it.
class Light : public Component {
 public:
  LightType lightType = LightType::Point;  // scene field "lightType" ("type" names the component)
  Color color{1, 1, 1, 1};
  float intensity = 1;     // multiplies the colour [Limit: >= 0]
  float range = 10;        // m, point and spot: no light beyond it [Limit: > 0]
  float spotAngle = 30;    // degrees, spot: full width of the cone [Limit: 1..179]

  ~Light() override;
  void OnActivated() override;
  void OnDeactivated() override;
  static void Describe(ClassBuilder<Light>& c);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Camera
// ---------------------------------------------------------------------------------------------

/// A view from its object along its forward (+Z), up its up (+Y). Of the cameras that are
/// enabled on active objects, the one switched on last is the one that shows (the player's,
/// the attack camera, a vehicle's or a hazard's: switching one on takes the view, switching it
/// off gives the view back to the one before).
class Camera : public Component {
 public:
  float fieldOfView = 60;               // degrees, vertical [Limit: 1..179]
  float nearPlane = 0.05f;          // m [Limit: > 0]
  float farPlane = 300;             // m [Limit: > near]
  Color backgroundColor{0, 0, 0, 1};    // what shows where nothing is drawn (the fog colour when fog is on)

  /// The camera that shows now, or null.
  static Camera* Shown();

  ~Camera() override;
  void OnActivated() override;
  void OnDeactivated() override;
  static void Describe(ClassBuilder<Camera>& c);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Atmosphere
// ---------------------------------------------------------------------------------------------

/// The lighting of the scene. Every scene load starts from the scene file's "settings"
/// ("ambientLight", "fog", "fogColor", "fogDensity"; the defaults below for what it leaves out)
/// before its objects wake, so a component may switch the fog in its creation or first-frame step.
/// Fog is exponential squared: a surface at distance d keeps exp(-(density * d)^2) of its colour
/// and takes the rest from the fog colour.
namespace Atmosphere {
bool fog();                    // default false
void SetFog(bool on);          // the game's dark mode
Color fogColor();              // default (0.02, 0.02, 0.03)
void SetFogColor(Color c);
float fogDensity();            // 1/m, default 0.15 [Limit: >= 0]
void SetFogDensity(float density);
Color ambientLight();          // default (0.25, 0.25, 0.28)
void SetAmbientLight(Color c);
}  // namespace Atmosphere

}  // namespace dh
