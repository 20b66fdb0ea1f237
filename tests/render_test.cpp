// The render model without a window: materials, textures, sprites, meshes, cameras, the render
// settings with the fog switch, and keyboard shortcuts for widgets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "support/Sim.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

// An engine on a throw-away root of scenes/ and assets/.
class Root {
 public:
  // Members initialise in declaration order, whatever this list says: log, dir_, engine_,
  // services_. The folder therefore exists before the engine is given its path, and the engine
  // exists before its services. Destruction runs backwards, so the folder outlives the engine.
  Root() : engine_(EngineConfig{dir_.path(), true}), services_(engine_) {}
  // The path is relative to the throw-away root, and missing folders are made first. Call it
  // before Load, as the scene's assets are looked up there. An existing file is replaced.
  void Write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(dir_.path()) / rel;
    // An output stream does not create folders, so without this a file such as
    // assets/Materials/Odd.json could not be opened.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void WriteBytes(const std::string& rel, const std::vector<uint8_t>& bytes) {
    // Building the string from an iterator range keeps zero bytes, which a PNG contains, and
    // Write's binary mode stops newline bytes being translated on the way out.
    Write(rel, std::string(bytes.begin(), bytes.end()));
  }
  bool Load(const std::string& json) { return engine_.LoadSceneText(json, "render.json"); }
  Engine& engine() { return engine_; }
  // Declared before the engine, so it is already there when the engine starts and is still there
  // when the engine shuts down.
  LogCapture log;

 private:
  test::TempDir dir_;
  Engine engine_;
  EngineServices services_;
};

// The object must exist in the loaded scene, because the lookup is dereferenced at once. Tests
// assert that the load succeeded before calling this.
MeshView* RendererOf(const char* name) { return FindObject(name)->Get<MeshView>(); }

// ---- materials ----

TEST(Materials, AFileIsOneInstanceForEveryRendererAndTheNextSceneSeesItsChanges) {
  test::Sim sim;
  const char* scene = R"({"objects": [
    {"name": "A", "components": [{"type": "MeshView", "material": "Materials/Wall.json"}]},
    {"name": "B", "components": [{"type": "MeshView", "primitive": "Sphere", "material": "Materials/Wall.json"}]},
    {"name": "C", "components": [{"type": "MeshView", "material": {"color": [0, 1, 0], "mainTextureScale": [3, 2]}}]},
    {"name": "D", "components": [{"type": "MeshView", "material": {"color": [0, 1, 0]}}]}]})";
  ASSERT_TRUE(sim.Load(scene)) << sim.lastError();
  // Held to the end of the test, so the address comparison after the second load cannot be met by
  // a new material that happens to reuse freed memory.
  auto wall = RendererOf("A")->materialShared();
  ASSERT_TRUE(wall);
  EXPECT_EQ(RendererOf("B")->materialShared(), wall);
  ASSERT_TRUE(wall->mainTexture);
  // The 32 and the 8 below come from the wall material and its texture on disk, not from the scene
  // text above, so editing those assets can break this test.
  EXPECT_EQ(wall->mainTexture->width(), 32);
  EXPECT_EQ(wall->mainTextureScale.x, 8);
  // Inline materials belong to their renderer alone.
  auto c = RendererOf("C")->materialShared(), d = RendererOf("D")->materialShared();
  // Pointers are compared here, not contents, so two renderers with identical inline text would
  // still have to differ.
  EXPECT_NE(c, d);
  EXPECT_EQ(c->color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(c->mainTextureScale.y, 2);

  // One change goes in through A's pointer and the next through B's. Reading the texture back
  // through A shows that both renderers see the same object.
  wall->SetColor({1, 0, 0, 1});
  auto boards = Texture::Load("Textures/Boards.png");
  RendererOf("B")->materialShared()->SetMainTexture(boards);
  EXPECT_EQ(RendererOf("A")->materialShared()->mainTexture, boards);
  // E names only the file, so the red checked below can only come from the change made in memory
  // during the first scene.
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "E", "components": [{"type": "MeshView", "material": "Materials/Wall.json"}]}]})"));
  EXPECT_EQ(RendererOf("E")->materialShared().get(), wall.get()) << "the file's one instance lives on";
  EXPECT_EQ(RendererOf("E")->materialShared()->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(Material::Load("Materials/Wall.json"), wall);
}

// A model's limbs follow its torso's material: whatever the torso is dressed in, the limbs
// are drawn in; once the torso is gone they are drawn in their own material again.
TEST(Materials, ARendererFollowingAnotherIsDrawnInItsMaterialWhateverItIsDressedIn) {
  test::Sim sim;
  // Hand follows Arm, which itself follows Torso, giving a chain of two steps. Ping and Pong point
  // at each other, and Ping refers to an object that appears later in the text, so references must
  // resolve whatever the order.
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Torso", "components": [{"type": "MeshView", "material": {"color": [1, 0, 0]}}], "children": [
      {"name": "Arm", "components": [{"type": "MeshView", "material": {"color": [0, 0, 1]},
                                      "followMaterialOf": {"ref": "Torso"}}], "children": [
        {"name": "Hand", "components": [{"type": "MeshView", "followMaterialOf": {"ref": "Torso/Arm"}}]}]}]},
    {"name": "Ping", "components": [{"type": "MeshView", "material": {"color": [0, 1, 0]}, "followMaterialOf": {"ref": "Pong"}}]},
    {"name": "Pong", "components": [{"type": "MeshView", "material": {"color": [1, 1, 0]}, "followMaterialOf": {"ref": "Ping"}}]}]})"))
      << sim.lastError();
  MeshView* torso = RendererOf("Torso");
  MeshView* arm = RendererOf("Arm");
  MeshView* hand = RendererOf("Hand");
  // Taken before the torso is re-dressed, to show afterwards that following changes what is drawn
  // and not what the arm owns.
  const auto own = arm->materialShared();
  EXPECT_EQ(arm->drawnMaterial(), torso->materialShared());
  EXPECT_EQ(hand->drawnMaterial(), torso->materialShared()) << "a chain of followers ends at the leader";
  EXPECT_EQ(torso->drawnMaterial(), torso->materialShared());

  auto preview = std::make_shared<Material>();
  preview->color = {0.5f, 0.5f, 0.5f, 1};
  torso->SetMaterial(preview);
  EXPECT_EQ(arm->drawnMaterial(), preview) << "the torso's new material is the arm's at once";
  EXPECT_EQ(hand->drawnMaterial(), preview);
  EXPECT_EQ(arm->materialShared(), own) << "the follower's own material is kept";

  // Two renderers following each other: each is drawn in the other's own material, no hang.
  EXPECT_EQ(RendererOf("Ping")->drawnMaterial(), RendererOf("Pong")->materialShared());
  // The cycle is cut after one step: Pong leads to Ping, whose leader is Pong again, so the answer
  // is Ping's own material.
  EXPECT_EQ(RendererOf("Pong")->drawnMaterial(), RendererOf("Ping")->materialShared());

  torso->set_enabled(false);
  EXPECT_EQ(arm->drawnMaterial(), preview) << "a switched-off leader still dresses its followers";
  // The leader destroyed: the follower is drawn in its own material again.
  RemoveAtFrameEnd(FindObject("Ping"));
  // The removal waits for the end of the frame, so a frame must run before Pong counts as having
  // no leader.
  sim.Frame();
  EXPECT_EQ(RendererOf("Pong")->drawnMaterial(), RendererOf("Pong")->materialShared());
}

TEST(Materials, AFaultyFileIsLoggedByNameAndKeepsItsDefaults) {
  Root root;
  // Keys are judged one by one: the colour has the wrong type and 'shine' is unknown, yet the
  // valid scale of 2 must still be taken.
  root.Write("assets/Materials/Odd.json", R"({"color": "red", "shine": 3, "mainTextureScale": [2, 2]})");
  root.Write("assets/Materials/Broken.json", "{ not json");
  // The load has to succeed. Bad contents in a material file are only logged, whereas a missing
  // file or a bad inline material refuses the scene, as the next test shows.
  ASSERT_TRUE(root.Load(R"({"objects": [
    {"name": "A", "components": [{"type": "MeshView", "material": "Materials/Odd.json"}]},
    {"name": "B", "components": [{"type": "MeshView", "material": "Materials/Broken.json"}]}]})"));
  auto odd = RendererOf("A")->materialShared();
  EXPECT_EQ(odd->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(odd->mainTextureScale.x, 2);
  EXPECT_EQ(root.log.Count("Odd.json': 'color' has a value of the wrong type", true), 1);
  EXPECT_EQ(root.log.Count("Odd.json': unknown key 'shine'", true), 1);
  EXPECT_EQ(root.log.Count("Broken.json': not valid JSON", true), 1);
}

TEST(Materials, ABadInlineMaterialOrAMissingFileRefusesTheScene) {
  Root root;
  struct Case {
    // Raw JSON spliced into the scene as the value of "material". A file name therefore carries
    // its own quotes inside the raw string, while 17 is a bare number.
    const char* material;
    const char* mentions;
  };
  // The cases are an unknown inline key, a missing material file, an inline material with a
  // missing texture, and a value that is neither a file name nor an object.
  for (Case c : {Case{R"({"colour": [1, 0, 0]})", "unknown key 'colour'"}, Case{R"("Materials/Nowhere.json")", "Nowhere.json"},
                 Case{R"({"mainTexture": "Textures/Nowhere.png"})", "Nowhere.png"}, Case{"17", "material"}}) {
    std::string scene = std::string(R"({"objects": [{"name": "A", "components": [{"type": "MeshView", "material": )") +
                        c.material + "}]}]}";
    EXPECT_FALSE(root.Load(scene)) << c.material;
    // The message must name both the problem and the object that holds it. One Root serves all the
    // cases, so each failure has to replace the error left by the one before.
    EXPECT_NE(root.engine().lastLoadError().find(c.mentions), std::string::npos) << root.engine().lastLoadError();
    EXPECT_NE(root.engine().lastLoadError().find("object 'A'"), std::string::npos) << root.engine().lastLoadError();
  }
}

// ---- textures and sprites ----

TEST(Textures, PixelsSurviveAPngRoundTrip) {
  auto t = Texture::Create(3, 2, {0, 0, 1, 1});
  std::vector<uint8_t> px(3 * 2 * 4, 0);
  // Pixel i gets red 40 * i and alpha 255 - i, so every pixel is different. Pixel 5 has red 200
  // and alpha 250, which would expose swapped rows or a lost alpha channel.
  for (int i = 0; i < 6; ++i) px[size_t(i) * 4] = uint8_t(40 * i), px[size_t(i) * 4 + 3] = uint8_t(255 - i);
  uint64_t before = t->version();
  ASSERT_TRUE(t->SetRgba(3, 2, px));
  EXPECT_GT(t->version(), before);
  // A 3 by 3 picture needs 36 bytes and px holds 24.
  EXPECT_FALSE(t->SetRgba(3, 3, px)) << "the size must match the bytes";
  Texture back;
  ASSERT_TRUE(back.Decode(t->EncodePng()));
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.pixels(), px);
  // Column 2 of row 1 is pixel 1 * 3 + 2 = 5, whose red was set to 40 * 5 = 200.
  EXPECT_FLOAT_EQ(back.PixelAt(2, 1).r, 200 / 255.0f);  // row 1 is the second from the top
  // Column 5 lies outside the width of 3; such a read gives opaque black.
  EXPECT_EQ(back.PixelAt(5, 0), (Color{0, 0, 0, 1}));
  EXPECT_FALSE(back.Decode({1, 2, 3, 4})) << "not an image";
  EXPECT_EQ(back.width(), 3) << "a failed decode leaves the texture as it was";
}

TEST(Textures, ACorruptPictureIsOneLogLineAndShowsWhite) {
  Root root;
  // The first bytes resemble a PNG signature but the rest is text, so the picture has to fail on
  // its contents and not on its name.
  root.Write("assets/Textures/Bad.png", "\x89PNG this is not really a picture");
  auto good = Texture::Create(2, 2, {1, 0, 0, 1});
  root.WriteBytes("assets/UI/Red.png", good->EncodePng());
  ASSERT_TRUE(root.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "Bad", "components": [{"type": "Image", "sprite": "Textures/Bad.png"}]},
    {"name": "Red", "components": [{"type": "Image", "sprite": "UI/Red.png"}]}]}]})"));
  EXPECT_EQ(root.log.Count("Bad.png': it is not a PNG or JPEG picture", true), 1);
  auto bad = Sprites::TextureOf(FindObject("Canvas")->transform()->Find("Bad")->sceneObject()->Get<Image>()->sprite.get());
  ASSERT_TRUE(bad);
  // The unreadable picture is replaced by a single white pixel, so the image still has a texture
  // to draw.
  EXPECT_EQ(bad->width(), 1);
  EXPECT_EQ(bad->PixelAt(0, 0), (Color{1, 1, 1, 1}));
  // The sound picture in the same scene is the control: it shows that white is given for the bad
  // file alone.
  auto red = Sprites::TextureOf(FindObject("Canvas")->transform()->Find("Red")->sceneObject()->Get<Image>()->sprite.get());
  ASSERT_TRUE(red);
  EXPECT_EQ(red->PixelAt(1, 1), (Color{1, 0, 0, 1}));
  auto made = Sprites::Create(good);
  // The sprite refers to the texture it was made from and does not copy it.
  EXPECT_EQ(Sprites::TextureOf(made.get()), good);
  EXPECT_EQ(Sprites::Create(nullptr), nullptr);
}

// ---- meshes ----

TEST(Meshes, EveryPrimitiveHasItsSizeAndFacesOutward) {
  struct Case {
    PrimitiveType type;
    // Expected corners of the bounding box. The cylinder and the capsule are 2 units high, the
    // plane is 10 by 10, and the other shapes span 1 unit.
    Vec3 min, max;
    bool closed;  // a solid around its centre
  };
  for (Case c : {Case{PrimitiveType::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
                 Case{PrimitiveType::Plane, {-5, 0, -5}, {5, 0, 5}, false},
                 Case{PrimitiveType::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
                 Case{PrimitiveType::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
                 Case{PrimitiveType::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
                 Case{PrimitiveType::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true}}) {
    auto m = Mesh::Primitive(c.type);
    SCOPED_TRACE(m->name);
    // A pointer to member picks x, y and z in turn, so one loop body checks all three axes.
    for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
      EXPECT_NEAR(m->boundsMin.*axis, c.min.*axis, 1e-4);
      EXPECT_NEAR(m->boundsMax.*axis, c.max.*axis, 1e-4);
    }
    // This must stop the test on failure, because the loop below reads indices t + 1 and t + 2
    // without further checks.
    ASSERT_EQ(m->indices.size() % 3, 0u);
    int inward = 0;
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      Vec3 a = m->vertices[m->indices[t]].position, b = m->vertices[m->indices[t + 1]].position,
           d = m->vertices[m->indices[t + 2]].position;
      // For a quad facing -Z, the corners (-0.5, -0.5), (-0.5, 0.5), (0.5, 0.5) give edges (0, 1,
      // 0) and (1, 1, 0), whose cross product is (0, 0, -1), towards the viewer.
      Vec3 face = Cross(b - a, d - a);  // clockwise seen from the front: points out of the front
      // A triangle collapsed to a line or a point has no direction to test, and its near-zero
      // product would otherwise count as inward.
      if (face.SqrLength() < 1e-12f) continue;
      // The solids are centred on the origin, so a triangle's centroid points away from the
      // middle: on a box side at z = -0.5 it has z = -0.5. Flat shapes have no inside, so their
      // facing is given directly: up for the plane, -Z for the quad.
      Vec3 out = c.closed ? (a + b + d) / 3 : (c.type == PrimitiveType::Plane ? Vec3::Up() : Vec3{0, 0, -1});
      // A face at right angles to the outward direction gives 0 and is counted as wrong too.
      // Counting yields one failure per shape instead of one per triangle.
      inward += Dot(face, out) <= 0 ? 1 : 0;
    }
    EXPECT_EQ(inward, 0);
  }
}

TEST(Meshes, AnObjFileIsMirroredIntoTheGameFrameWithItsWindingAndNormals) {
  Root root;
  // A right-handed square on +X, facing +Z (counter-clockwise seen from +Z), without normals.
  root.Write("assets/Meshes/Square.obj", "v 1 0 0\nv 3 0 0\nv 3 2 0\nv 1 2 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
  // The vertex lacks its third number and the face refers to vertices that do not exist.
  root.Write("assets/Meshes/Broken.obj", "v 1 2\nf 1 2 3 4 5\n");
  ASSERT_TRUE(root.Load(R"({"objects": [
    {"name": "Square", "components": [{"type": "MeshView", "mesh": "Meshes/Square.obj"}]},
    {"name": "Broken", "components": [{"type": "MeshView", "mesh": "Meshes/Broken.obj"}]}]})"));
  auto m = RendererOf("Square")->drawnMesh();
  ASSERT_EQ(m->indices.size(), 6u) << "the square is split into two triangles";
  // X is negated on loading, so the file's range of 1 to 3 becomes -3 to -1, while Y keeps its
  // range.
  EXPECT_NEAR(m->boundsMin.x, -3, 1e-5);
  EXPECT_NEAR(m->boundsMax.x, -1, 1e-5);
  EXPECT_NEAR(m->boundsMax.y, 2, 1e-5);
  for (const auto& v : m->vertices) {
    // The file has no normals, so they must be worked out from the faces. Mirroring X does not
    // turn a face that looks along Z.
    EXPECT_NEAR(v.normal.z, 1, 1e-5) << "the face still faces +Z";
    EXPECT_TRUE(v.uv.x == 0 || v.uv.x == 1);
  }
  for (size_t t = 0; t < 6; t += 3) {
    Vec3 a = m->vertices[m->indices[t]].position, b = m->vertices[m->indices[t + 1]].position,
         c = m->vertices[m->indices[t + 2]].position;
    // Mirroring reverses the winding. The file's first three corners become (-1, 0), (-3, 0), (-3,
    // 2), whose cross product has z = -4, so the loader must also swap the corner order to get +4.
    EXPECT_GT(Dot(Cross(b - a, c - a), Vec3{0, 0, 1}), 0) << "clockwise seen from its front";
  }
  // A broken file gives an empty mesh, not a null one, so this can be dereferenced.
  EXPECT_TRUE(RendererOf("Broken")->drawnMesh()->indices.empty());
  EXPECT_EQ(root.log.Count("Broken.obj", true), 1);
  // Asking again returns the same mesh object.
  EXPECT_EQ(RendererOf("Square")->drawnMesh(), m);
}

TEST(Meshes, AnUnknownPrimitiveRefusesTheSceneNamingTheField) {
  Root root;
  EXPECT_FALSE(root.Load(R"({"objects": [{"name": "Odd", "components": [{"type": "MeshView", "primitive": "Cone"}]}]})"));
  EXPECT_NE(root.engine().lastLoadError().find("primitive"), std::string::npos) << root.engine().lastLoadError();
  // Enum fields take a name, as "Spot" here, or a number, as the 4 that is read as Sphere below.
  ASSERT_TRUE(root.Load(R"({"objects": [{"name": "Lamp", "components": [
    {"type": "Light", "lightType": "Spot", "spotAngle": 45}, {"type": "MeshView", "primitive": 4}]}]})"));
  EXPECT_EQ(FindObject("Lamp")->Get<Light>()->lightType, LightType::Spot);
  EXPECT_EQ(RendererOf("Lamp")->primitive, PrimitiveType::Sphere);
}

// ---- cameras ----

TEST(Cameras, TheLastOneSwitchedOnShowsAndSwitchingItOffGivesTheViewBack) {
  test::Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "PlayerCam", "components": [{"type": "Camera"}]},
    {"name": "AttackCam", "active": false, "components": [{"type": "Camera", "fieldOfView": 40}]},
    {"name": "VehicleCam", "active": false, "components": [{"type": "Camera"}]}]})"));
  auto cam = [](const char* n) { return FindObject(n) ? FindObject(n)->Get<Camera>() : nullptr; };
  Camera* player = cam("PlayerCam");
  EXPECT_EQ(Camera::Shown(), player);
  SceneObject* attack = nullptr;
  // AttackCam starts inactive, so the search passes true to include inactive objects.
  for (auto* c : FindAll<Camera>(true))
    if (c->sceneObject()->name == "AttackCam") attack = c->sceneObject();
  ASSERT_TRUE(attack);
  attack->SetActivated(true);
  // The attack camera is recognised by the field of view of 40 given in its scene text.
  EXPECT_EQ(Camera::Shown()->fieldOfView, 40);
  player->set_enabled(false);
  player->set_enabled(true);  // switched on again: it takes the view back
  EXPECT_EQ(Camera::Shown(), player);
  // Switching off the whole object gives up the view just as disabling the component does, and it
  // falls to the attack camera, which is still on.
  player->sceneObject()->SetActivated(false);
  EXPECT_EQ(Camera::Shown(), attack->Get<Camera>());
  RemoveAtFrameEnd(attack);
  sim.Frame();
  // VehicleCam still exists but was never activated, so it does not take over and no camera is
  // shown.
  EXPECT_EQ(Camera::Shown(), nullptr);
}

// ---- render settings ----

// Switches the fog on as it wakes, like the game's play settings.
class FogOnAwake : public Component {
 public:
  // This has to run after the scene's settings are applied, or the file's "fog": false would
  // overwrite it.
  void OnCreate() override { Atmosphere::SetFog(true); }
};

TEST(RenderSettingsTest, EachSceneStartsFromItsFileAndAComponentMaySwitchTheFogAsItWakes) {
  // The static makes registration happen once per process, even when the test is repeated. It must
  // come before the load, because the scene names the type.
  static bool registered = (Registry::Register<FogOnAwake>("FogOnAwake"), true);
  (void)registered;
  test::Sim sim;
  ASSERT_TRUE(sim.Load(R"({"settings": {"fog": false, "fogColor": [0.1, 0.2, 0.3], "fogDensity": 0.05,
                                        "ambientLight": [0.5, 0.4, 0.3]},
                           "objects": [{"name": "Settings", "components": [{"type": "FogOnAwake"}]}]})"));
  EXPECT_TRUE(Atmosphere::fog()) << "the component's switch wins over the file";
  EXPECT_EQ(Atmosphere::fogColor(), (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_FLOAT_EQ(Atmosphere::fogDensity(), 0.05f);
  EXPECT_EQ(Atmosphere::ambientLight(), (Color{0.5f, 0.4f, 0.3f, 1}));
  Atmosphere::SetFogDensity(-1);
  EXPECT_FLOAT_EQ(Atmosphere::fogDensity(), 0.05f) << "a negative density is refused";

  // Only the fog switch is given, so the colour must return to its default and not keep the first
  // scene's value.
  ASSERT_TRUE(sim.Load(R"({"settings": {"fog": true}, "objects": []})"));
  EXPECT_TRUE(Atmosphere::fog());
  EXPECT_EQ(Atmosphere::fogColor(), (Color{0.02f, 0.02f, 0.03f, 1})) << "the next scene starts from its own file";
  ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  EXPECT_FALSE(Atmosphere::fog());

  // Settings of the wrong type or range are logged and replaced by defaults, 0.15 for the density,
  // and the scene still loads. The log names the scene by its file name without the extension.
  ASSERT_TRUE(sim.Load(R"({"settings": {"fog": "yes", "fogDensity": -2}, "objects": []})", "odd.json"));
  EXPECT_FALSE(Atmosphere::fog());
  EXPECT_FLOAT_EQ(Atmosphere::fogDensity(), 0.15f);
  EXPECT_EQ(sim.log().Count("scene 'odd' settings: 'fog' must be true or false", true), 1);
  // Checked before the next load, whose message contains this same text and would be counted as
  // well.
  EXPECT_EQ(sim.log().Count("'fogDensity' must be a number of at least 0", true), 1);
  // 1e300 is a valid double but far above the largest float, about 3.4e38, so it must be refused
  // before it is narrowed to infinity.
  ASSERT_TRUE(sim.Load(R"({"settings": {"fogDensity": 1e300}, "objects": []})", "dense.json"));
  EXPECT_FLOAT_EQ(Atmosphere::fogDensity(), 0.15f);
  EXPECT_EQ(sim.log().Count("scene 'dense' settings: 'fogDensity' must be a number of at least 0, within the range of a float",
                            true),
            1);
}

// ---- keyboard shortcuts ----

class Counter : public Component {
 public:
  int pauses = 0, resumes = 0;
  // Swaps the buttons inside the click itself, so ResumeBtn is already shown while the same key
  // press may still be being handled.
  void Pause() {
    ++pauses;
    FindObject("PauseBtn")->SetActivated(false);
    // ResumeBtn is inactive at this point, so it is looked up among all buttons, inactive ones
    // included.
    for (auto* b : FindAll<Button>(true))
      if (b->sceneObject()->name == "ResumeBtn") b->sceneObject()->SetActivated(true);
  }
  void Resume() { ++resumes; }
  // The scene's "clicked" entries name methods as text, so both must be registered here under
  // those names.
  static void Describe(ClassBuilder<Counter>& c) { c.Method("Pause", &Counter::Pause).Method("Resume", &Counter::Resume); }
};

TEST(KeyShortcuts, AKeyPressClicksOneShownWidgetOnly) {
  static bool registered = (Registry::Register<Counter>("Counter"), true);
  (void)registered;
  test::Sim sim;
  // Both shortcuts listen to key 27, Escape, and the resume one comes second. Handled in that
  // order, it would find its button freshly shown by the first, which is the case under test.
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Game", "components": [{"type": "Counter"}]},
    {"name": "PauseBtn", "components": [{"type": "Button", "clicked": [{"target": "Game", "component": "Counter", "method": "Pause"}]}]},
    {"name": "ResumeBtn", "active": false, "components": [
      {"type": "Button", "clicked": [{"target": "Game", "component": "Counter", "method": "Resume"}]}]},
    {"name": "Keys", "components": [
      {"type": "KeyShortcut", "key": 27, "target": {"ref": "PauseBtn"}},
      {"type": "KeyShortcut", "key": 27, "target": {"ref": "ResumeBtn"}}]}]})"))
      << sim.lastError();
  auto* counter = FindObject("Game")->Get<Counter>();
  sim.PressKey(Keys::Escape);
  // Running three frames also catches a resume click that arrives late, in a frame after the
  // press.
  sim.Frames(3);
  EXPECT_EQ(counter->pauses, 1);
  EXPECT_EQ(counter->resumes, 0) << "the press that showed the resume button does not press it too";
  sim.PressKey(Keys::Escape);
  sim.Frames(1);
  // PauseBtn is hidden by now, so the second press reaches the resume button alone.
  EXPECT_EQ(counter->resumes, 1);
  sim.PressKey(Keys::Q);
  sim.Frames(1);
  // No shortcut uses Q, so the total stays at one pause plus one resume.
  EXPECT_EQ(counter->pauses + counter->resumes, 2);
}

}  // namespace
}  // namespace dh
