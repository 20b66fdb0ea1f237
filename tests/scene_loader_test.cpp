// Scene files: a full scene with every kind of value and reference, templates copied with
// Spawn, the refusal of faulty files (one message, nothing woken, the old scene kept),
// resource folders and scene replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/TestAccess.h"
#include "platform/Script.h"
#include "platform/Registry.h"
#include "support/Sim.h"

// A field type of the game's own, read through JsonValue: the members of a JSON object.
struct Tally {
  // keys[i] belongs to values[i]. The two are filled in step only when the read succeeds.
  std::vector<std::string> keys;
  std::vector<int32_t> values;
};

// Read and Expected work as a pair: when Read returns false, the text of Expected ends up in the
// refusal message, which the "custom field type" case below looks for.
template <> struct dh::FieldTraits<Tally> {
  static bool Read(const JsonValue& v, Tally& out, LoadContext& c) {
    if (!v.isObject()) return false;
    // The keys are stored before a value has been checked, so a failed read leaves out half
    // filled: {"a": "b"} gives keys {"a"} and no values. The content of out counts only when Read
    // returns true.
    out.keys = v.memberNames();
    out.values.clear();
    for (const std::string& k : out.keys) {
      int32_t n = 0;
      // Going through the int32_t trait gives the members the same rules as a plain integer field:
      // 2.0 is taken as 2, a string is refused. One bad member fails the whole object.
      if (!FieldTraits<int32_t>::Read(v[k], n, c)) return false;
      out.values.push_back(n);
    }
    return true;
  }
  static const char* Expected() { return "an object of integers"; }
};

using namespace dh;
using dh::test::Sim;
using dh::test::TempDir;

namespace {

// Counts OnCreate calls of Probes alone; Persist and Marker do not add to it. It is global because
// the tests also need to know that nothing woke, when there is no instance to ask.
int g_awakes = 0;
// Kept outside the components, since a destroyed Probe can no longer be asked. A Probe without a
// label is listed under its name().
std::vector<std::string> g_destroyed;  // labels of components whose OnDestroyed ran

// A second component type, without fields, so that a reference can be shown to pick a component by
// its type: Guard carries both a Probe and a Marker.
class Marker : public Component {};

// Holds a field of every type the loader reads and notes every call made on it.
class Probe : public Script {
 public:
  float speed = 0;
  int32_t count = 0;
  std::string label;
  Vec3 offset;
  bool flag = false;
  Ref<SceneObject> target;
  // Written in JSON as the same {"ref": path} as target, but resolved one step further, to the
  // component of the field's type on that object. The path "Guard" therefore gives the Probe here
  // and the Marker in the next field.
  Ref<Probe> buddy;
  Ref<Marker> marker;
  // Has the same type as target, and can hold a template as well as a live object: the lamp's is
  // {"template": "Bullet"}, the bullet's is {"ref": "House/Hall"}.
  Ref<SceneObject> prefab;
  std::vector<Ref<SceneObject>> list;
  SceneHook onFire;
  Tally tally;

  // One entry per hook call, in the order they arrive, with the argument after a colon. Being per
  // instance, it shows whether a call went to a copy or to its template.
  std::vector<std::string> calls;
  // Tests compare this before and after some frames to tell a running component from one that is
  // asleep.
  int updates = 0;

  void OnCreate() override { ++g_awakes; }
  void OnFrame() override { ++updates; }
  void OnDestroyed() override { g_destroyed.push_back(label.empty() ? name() : label); }

  void Ping() { calls.push_back("Ping"); }
  void Add(int32_t n) { calls.push_back("Add:" + std::to_string(n)); }
  // std::to_string prints six decimals, so an argument of 2 is noted as "Scale:2.000000". Expected
  // values should be built with the same call, not typed as "2".
  void Scale(float f) { calls.push_back("Scale:" + std::to_string(f)); }
  void Say(std::string s) { calls.push_back("Say:" + s); }
  void Keep() { KeepAcrossSceneLoads(sceneObject()); }

  // The strings given here are the keys used in the scene texts below, and faults are reported
  // under them, as in "Probe.speed". Renaming one means changing kHouse and the table of faulty
  // scenes too.
  static void Describe(ClassBuilder<Probe>& c) {
    c.Field("speed", &Probe::speed)
        .Field("count", &Probe::count)
        .Field("label", &Probe::label)
        .Field("offset", &Probe::offset)
        .Field("flag", &Probe::flag)
        .Field("target", &Probe::target)
        .Field("buddy", &Probe::buddy)
        .Field("marker", &Probe::marker)
        .Field("prefab", &Probe::prefab)
        .Field("list", &Probe::list)
        .Field("onFire", &Probe::onFire)
        .Field("tally", &Probe::tally)
        .Method("Ping", &Probe::Ping)
        .Method("Add", &Probe::Add)
        .Method("Scale", &Probe::Scale)
        .Method("Say", &Probe::Say);
  }
};

// Marks its root object to survive scene loads when it wakes.
class Persist : public Script {
 public:
  void OnCreate() override { KeepAcrossSceneLoads(sceneObject()); }
};

// Compares with a tolerance per axis, because turns by 90 or 180 degrees leave small rounding
// remains where the exact result would be 0.
void ExpectNear(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

class SceneLoaderTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture and its Sim are built, so the type names are known by the
  // time a scene text mentions them.
  static void SetUpTestSuite() {
    Registry::Register<Marker>("Marker");
    Registry::Register<Probe>("Probe");
    Registry::Register<Persist>("Persist");
  }
  // The globals outlive each test. Clearing them here, after sim has been constructed, also drops
  // whatever was added while the previous test's Sim was torn down.
  void SetUp() override {
    g_awakes = 0;
    g_destroyed.clear();
  }
  Sim sim;

  // Passing true includes inactive objects, which is how "Sleeper" can be found. The match is on
  // the full path from the root, so a child needs "Keeper/Kid" and not just "Kid". The result is
  // null when nothing matches, and callers check it before use.
  static Probe* ProbeOf(const std::string& path) {
    for (Probe* p : FindAll<Probe>(true))
      if (p->sceneObject()->path() == path) return p;
    return nullptr;
  }
};

// ---------------------------------------------------------------------------------------------
// A valid scene
// ---------------------------------------------------------------------------------------------

const char* kHouse = R"({
  "settings": {"fog": true},
  "templates": [
    {"name": "Bullet", "tag": "Projectile", "layer": 8, "components": [
      {"type": "Probe", "label": "bullet", "speed": 40,
       "target": {"ref": "Bullet/Trail"}, "buddy": {"ref": "Bullet/Trail"},
       "prefab": {"ref": "House/Hall"},
       "list": [{"ref": "Bullet"}, {"ref": "Guard"}],
       "onFire": [{"target": "Bullet/Trail", "component": "Probe", "method": "Ping"},
                  {"target": "Guard", "component": "Probe", "method": "Ping"}]}],
     "children": [{"name": "Trail", "components": [{"type": "Probe", "label": "trail"}]}]}
  ],
  "objects": [
    {"name": "House", "tag": "Building", "layer": 3, "static": true,
     "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "children": [
       {"name": "Hall", "position": [1, 0, 0], "children": [
         {"name": "Lamp", "tag": "Light", "layer": 5, "position": [0, 1, 0], "rotation": [90, 0, 0],
          "components": [
           {"type": "Probe", "label": "lamp", "speed": 2.5, "count": -7, "offset": [1, 2, 3], "flag": true,
            "target": {"ref": "House/Hall"}, "buddy": {"ref": "Guard"}, "marker": {"ref": "Guard"},
            "prefab": {"template": "Bullet"},
            "list": [{"ref": "Guard"}, null, {"ref": "House/Hall/Lamp"}],
            "tally": {"zombies": 3, "bats": 12, "moths": 2.0},
            "onFire": [
              {"target": "Guard", "component": "Probe", "method": "Add", "arg": 4},
              {"target": "Guard", "component": "Probe", "method": "Scale", "arg": 2},
              {"target": "Guard", "component": "Probe", "method": "Say", "arg": "boo"},
              {"target": "House/Hall", "method": "SetActivated", "arg": false},
              {"target": "Guard", "component": "Probe", "method": "Ping"}]}]}]}]},
    {"name": "Guard", "active": true, "components": [{"type": "Probe", "label": "guard"}, {"type": "Marker"}]},
    {"name": "Sleeper", "active": false, "components": [{"type": "Probe", "label": "sleeper", "enabled": false}]}
  ]})";

// The world poses are the delicate part: each expected value combines the parent's scale, turn and
// position, so a wrong order of these steps shows up in the numbers.
TEST_F(SceneLoaderTest, AValidSceneGetsItsHierarchyTagsLayersAndWorldPoses) {
  ASSERT_TRUE(sim.Load(kHouse, "house.json")) << sim.lastError();
  EXPECT_EQ(Scenes::Current(), "house");

  SceneObject* house = FindTagged("Building");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->name, "House");
  EXPECT_EQ(house->layer, 3);
  EXPECT_TRUE(house->fixedInPlace);
  EXPECT_FALSE(FindObject("Guard")->fixedInPlace);
  SceneObject* lamp = FindTagged("Light");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->path(), "House/Hall/Lamp");
  EXPECT_EQ(lamp->layer, 5);
  EXPECT_EQ(house->transform()->Find("Hall/Lamp"), lamp->transform());
  EXPECT_EQ(FindObject("Guard")->tag, "") << "an object the scene gives no tag has the empty one";
  EXPECT_EQ(FindObject("Guard")->layer, Layers::kDefault);

  // House: at (1,2,3), turned 90 degrees about +Y (so +Z faces +X), scaled by 2.
  ExpectNear(house->transform()->angles(), {0, 90, 0}, "house euler");
  SceneObject* hall = FindObject("Hall");
  // Local (1,0,0) scaled by 2 is (2,0,0); the turn of 90 degrees makes it (0,0,-2); added to the
  // house's (1,2,3) that gives (1,2,1).
  ExpectNear(hall->transform()->position(), {1, 2, 1}, "hall: local +X, scaled by 2, turned to -Z");
  // Local (0,1,0) becomes (0,2,0), which the turn about Y leaves alone; added to the hall's
  // (1,2,1) it gives (1,4,1).
  ExpectNear(lamp->transform()->position(), {1, 4, 1}, "lamp: one metre up, scaled by 2");
  ExpectNear(lamp->transform()->worldScale(), {2, 2, 2}, "lamp scale");
  // Lamp pitched 90 degrees down under the turned house: forward points down, up points +X.
  ExpectNear(lamp->transform()->forward(), {0, -1, 0}, "lamp forward");
  // The lamp's own pitch takes its up axis from +Y to +Z, and the house's turn then takes +Z to
  // +X.
  ExpectNear(lamp->transform()->up(), {1, 0, 0}, "lamp up");
  ExpectNear(lamp->transform()->localAngles(), {90, 0, 0}, "lamp local euler");
  // A round trip alone would not show a mistake made the same way in both directions, so it only
  // adds to the absolute positions checked above.
  ExpectNear(lamp->transform()->PointToLocal(lamp->transform()->PointToWorld({1, 2, 3})),
             {1, 2, 3}, "inverse of the world transform");

  // An inactive object and a disabled component are loaded but do not wake.
  Probe* sleeper = ProbeOf("Sleeper");
  ASSERT_NE(sleeper, nullptr);
  EXPECT_FALSE(sleeper->sceneObject()->activeOwn());
  EXPECT_FALSE(sleeper->enabled());
  EXPECT_FALSE(TestAccess::CreationStepRan(sleeper));
  // The file holds five Probes: bullet, trail, lamp, guard and sleeper. The first two belong to a
  // template and the last is switched off, which leaves two.
  EXPECT_EQ(g_awakes, 2) << "lamp and guard only: the template and the sleeper stay asleep";
}

TEST_F(SceneLoaderTest, EveryKindOfValueAndReferenceIsRead) {
  ASSERT_TRUE(sim.Load(kHouse, "house.json")) << sim.lastError();
  Probe* lamp = ProbeOf("House/Hall/Lamp");
  Probe* guard = ProbeOf("Guard");
  // The pointers are used without further checks from here on, so the test has to stop if either
  // is missing.
  ASSERT_TRUE(lamp && guard);

  EXPECT_FLOAT_EQ(lamp->speed, 2.5f);
  EXPECT_EQ(lamp->count, -7);
  EXPECT_EQ(lamp->label, "lamp");
  EXPECT_EQ(lamp->offset, Vec3(1, 2, 3));
  EXPECT_TRUE(lamp->flag);
  EXPECT_EQ(lamp->target.get(), FindObject("Hall"));
  EXPECT_EQ(lamp->buddy.get(), guard) << "component reference: the Probe on Guard";
  EXPECT_EQ(lamp->marker.get(), guard->Get<Marker>());
  ASSERT_TRUE(lamp->prefab);
  EXPECT_TRUE(lamp->prefab->isTemplate());
  EXPECT_EQ(lamp->prefab->name, "Bullet");
  ASSERT_EQ(lamp->list.size(), 3u);
  EXPECT_EQ(lamp->list[0].get(), guard->sceneObject());
  // The null entry keeps its place: the list has three elements and the lamp stays at index 2.
  EXPECT_FALSE(lamp->list[1]) << "null reads as none";
  EXPECT_EQ(lamp->list[2].get(), lamp->sceneObject()) << "a reference to itself";
  EXPECT_EQ(lamp->tally.keys, (std::vector<std::string>{"zombies", "bats", "moths"})) << "members in file order";
  EXPECT_EQ(lamp->tally.values, (std::vector<int32_t>{3, 12, 2})) << "a whole number written 2.0 is an integer";

  // The hook: calls run in file order, arguments of each type, the SetActivated built-in.
  ASSERT_EQ(lamp->onFire.size(), 5u);
  // The fourth call switches off the hall, and with it the lamp that owns this hook. The fifth
  // call must still reach the guard, so firing may not stop when its owner becomes inactive.
  lamp->onFire.Fire();
  // Four entries for five calls, because SetActivated acts on the object and not on a Probe. The 2
  // in the file is a whole number, yet Scale receives it as a float.
  EXPECT_EQ(guard->calls, (std::vector<std::string>{"Add:4", "Scale:" + std::to_string(2.0f), "Say:boo", "Ping"}));
  // FindObject passes over inactive objects, so finding nothing means switched off here, not
  // destroyed; the lamp pointer is still valid on the next line.
  EXPECT_FALSE(FindObject("Hall")) << "SetActivated false switched the hall (and the lamp) off";
  EXPECT_FALSE(lamp->sceneObject()->activeInTree());
}

// Follows one rule through plain references, component references, lists and hooks: what points
// into the template is redirected to the copy, what points elsewhere stays.
TEST_F(SceneLoaderTest, InstantiateCopiesATemplateRemappingOnlyReferencesInsideIt) {
  ASSERT_TRUE(sim.Load(kHouse, "house.json")) << sim.lastError();
  Probe* lamp = ProbeOf("House/Hall/Lamp");
  Probe* guard = ProbeOf("Guard");
  SceneObject* tmpl = lamp->prefab.get();
  ASSERT_NE(tmpl, nullptr);
  Probe* tmplRoot = tmpl->Get<Probe>();
  Probe* tmplTrail = tmpl->transform()->Find("Trail")->sceneObject()->Get<Probe>();
  EXPECT_EQ(FindTagged("Projectile"), nullptr) << "a template is not part of the live scene";
  // Gives the template several frames in which it could wrongly wake or update before the checks
  // that it did not.
  sim.Frames(3);
  EXPECT_FALSE(TestAccess::CreationStepRan(tmplRoot));
  EXPECT_EQ(tmplRoot->updates, 0);

  int awakesBefore = g_awakes;
  SceneObject* copy = Spawn(tmpl, Vec3{5, 0, 5}, Quat::FromEuler({0, 180, 0}));
  ASSERT_NE(copy, nullptr);
  // No frame runs between Spawn and this check, so OnCreate has to run inside Spawn, for the child
  // as well as the root.
  EXPECT_EQ(g_awakes, awakesBefore + 2) << "the copy (root and child) wakes at once";
  EXPECT_NE(copy, tmpl);
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(copy->name, "Bullet");
  EXPECT_EQ(copy->tag, "Projectile");
  EXPECT_EQ(copy->layer, 8);
  // The same lookup gave null before the copy was made, so what it finds now can only be the copy
  // and not the template.
  EXPECT_EQ(FindTagged("Projectile"), copy);
  ExpectNear(copy->transform()->position(), {5, 0, 5}, "copy position");
  // Half a turn about Y takes the forward axis from +Z to -Z.
  ExpectNear(copy->transform()->forward(), {0, 0, -1}, "copy turned around");

  Probe* root = copy->Get<Probe>();
  SceneObject* trailObj = copy->transform()->Find("Trail")->sceneObject();
  Probe* trail = trailObj->Get<Probe>();
  ASSERT_TRUE(root && trail);
  EXPECT_NE(trail, tmplTrail);
  EXPECT_FLOAT_EQ(root->speed, 40);
  EXPECT_EQ(root->label, "bullet");
  // Inside the copied subtree: remapped to the copy.
  EXPECT_EQ(root->target.get(), trailObj);
  EXPECT_EQ(root->buddy.get(), trail);
  ASSERT_EQ(root->list.size(), 2u);
  // The template's list names its own root and the guard, so a single list has to end up with one
  // redirected entry and one unchanged.
  EXPECT_EQ(root->list[0].get(), copy);
  // Outside it: kept.
  EXPECT_EQ(root->list[1].get(), guard->sceneObject());
  EXPECT_EQ(root->prefab.get(), FindObject("Hall"));
  // The template is untouched and still points into itself.
  EXPECT_EQ(tmplRoot->target.get(), tmplTrail->sceneObject());
  EXPECT_EQ(tmplRoot->list[0].get(), tmpl);

  // Hook targets are remapped the same way.
  root->onFire.Fire();
  // Had the hook kept its old target, this Ping would be in the template's trail instead, which
  // the next check rules out.
  EXPECT_EQ(trail->calls, (std::vector<std::string>{"Ping"}));
  EXPECT_TRUE(tmplTrail->calls.empty());
  EXPECT_EQ(guard->calls, (std::vector<std::string>{"Ping"}));

  sim.Frames(2);
  EXPECT_GT(root->updates, 0);
  EXPECT_EQ(tmplRoot->updates, 0);
  EXPECT_FALSE(TestAccess::CreationStepRan(tmplRoot)) << "the template never wakes, however often it is copied";

  // A second copy is independent of the first.
  SceneObject* second = Spawn(tmpl);
  EXPECT_EQ(second->Get<Probe>()->target.get(), second->transform()->Find("Trail")->sceneObject());
  // Removal waits for the end of the frame, so a frame has to run before the checks that the
  // template and the other copy survived it.
  RemoveAtFrameEnd(copy);
  sim.Frame();
  EXPECT_TRUE(tmpl->alive());
  EXPECT_TRUE(second->alive());
}

// ---------------------------------------------------------------------------------------------
// Faulty scene files
// ---------------------------------------------------------------------------------------------

struct BadScene {
  // One row of the table. The mentions are pieces that must each occur in the message, not its
  // full wording, so a message can be rephrased as long as it still names the place and the
  // culprit.
  const char* what;
  std::string json;
  std::vector<std::string> mentions;  // besides the file name: object path, field, culprit
};

// Wraps one object (a child of "Room") in an otherwise valid scene.
std::string InRoom(const std::string& child) {
  // The child must be the text of one complete object. Its path then starts with "Room/", which is
  // what the mentions below rely on.
  return R"({"objects": [{"name": "Room", "children": [)" + child + "]}]}";
}

// Built on the first call and then kept, so the returned reference stays valid for the rest of the
// run.
const std::vector<BadScene>& BadScenes() {
  static const std::vector<BadScene> cases = [] {
    std::vector<BadScene> v;
    auto add = [&](const char* what, std::string json, std::vector<std::string> mentions) {
      v.push_back({what, std::move(json), std::move(mentions)});
    };
    // The first component is valid on purpose: the message has to give the index of the faulty
    // one, counted from 0.
    add("unknown component type", InRoom(R"({"name": "Lamp", "components": [{"type": "Marker"}, {"type": "Lantern"}]})"),
        {"Room/Lamp", "components[1]", "Lantern"});
    add("unknown field", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "speeed": 1}]})"),
        {"Room/Lamp", "Probe.speeed"});
    add("string for a float", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "speed": "fast"}]})"),
        {"Room/Lamp", "Probe.speed", "a number"});
    // 1e39 is a fine number in JSON and fits a double, but the largest float is about 3.4e38.
    add("number too large for a float", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "speed": 1e39}]})"),
        {"Room/Lamp", "Probe.speed"});
    add("fraction for an int", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "count": 2.5}]})"),
        {"Room/Lamp", "Probe.count", "integer"});
    // A whole number, so only its size is at fault: int32_t ends at 2147483647.
    add("out-of-range int", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "count": 3000000000}]})"),
        {"Room/Lamp", "Probe.count", "integer"});
    add("array of 2 for a Vec3 field", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "offset": [1, 2]}]})"),
        {"Room/Lamp", "Probe.offset", "3 numbers"});
    add("array of 2 for a position", InRoom(R"({"name": "Lamp", "position": [1, 2]})"), {"Room/Lamp", "position"});
    add("string for a bool", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "flag": "yes"}]})"),
        {"Room/Lamp", "Probe.flag"});
    add("layer out of range", InRoom(R"({"name": "Lamp", "layer": 32})"), {"Room/Lamp", "layer"});
    add("static not true or false", InRoom(R"({"name": "Lamp", "static": 1})"), {"Room/Lamp", "static", "true or false"});
    add("dangling object reference",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "target": {"ref": "Room/Nobody"}}]})"),
        {"Room/Lamp", "Probe.target", "Room/Nobody"});
    // The first entry resolves, so the message must name the path that failed and not merely the
    // list.
    add("dangling reference in a list",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "list": [{"ref": "Room"}, {"ref": "Attic"}]}]})"),
        {"Room/Lamp", "Probe.list", "Attic"});
    add("dangling template reference",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "prefab": {"template": "Ghost"}}]})"),
        {"Room/Lamp", "Probe.prefab", "Ghost"});
    // The object exists and only the Probe on it is missing. The quotes in 'Room' matter: without
    // them the mention would already be met by the path "Room/Lamp".
    add("component reference to an object without it",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "buddy": {"ref": "Room"}}]})"),
        {"Room/Lamp", "Probe.buddy", "'Room'"});
    // An object called Room does exist, so it is the form that is refused: a bare string is not
    // taken as a reference.
    add("malformed reference", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "target": "Room"}]})"),
        {"Room/Lamp", "Probe.target"});
    add("unknown top-level key", R"({"objects": [{"name": "Room"}], "objekts": []})", {"objekts"});
    add("no objects array", R"({"templates": []})", {"objects"});
    add("unknown object key", InRoom(R"({"name": "Lamp", "colour": [1, 0, 0]})"), {"Room/Lamp", "colour"});
    // Without a name the object has no path of its own, so the message is expected to name its
    // parent.
    add("object without a name", InRoom(R"({"tag": "Light"})"), {"Room", "name"});
    add("root without a name", R"({"objects": [{"name": "Room"}, {"layer": 1}]})", {"name"});
    add("custom field type", InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "tally": {"a": "b"}}]})"),
        {"Room/Lamp", "Probe.tally", "an object of integers"});
    add("the first fault in file order is the one named",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "speed": "fast", "count": "many"}]})"),
        {"Room/Lamp", "Probe.speed"});
    add("hook: unknown method",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "onFire": [
                  {"target": "Room/Lamp", "component": "Probe", "method": "Explode"}]}]})"),
        {"Room/Lamp", "Probe.onFire[0]", "Explode"});
    // The valid Ping comes first so that the reported index has to be 1, the position of the call
    // with the wrong argument.
    add("hook: wrong argument",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "onFire": [
                  {"target": "Room/Lamp", "component": "Probe", "method": "Ping"},
                  {"target": "Room/Lamp", "component": "Probe", "method": "Add", "arg": "four"}]}]})"),
        {"Room/Lamp", "Probe.onFire[1]", "Add"});
    add("hook: target lacks the component",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "onFire": [
                  {"target": "Room", "component": "Probe", "method": "Ping"}]}]})"),
        {"Room/Lamp", "Probe.onFire[0]", "'Room'", "Probe"});
    add("hook: dangling target",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "onFire": [
                  {"target": "Cellar", "method": "SetActivated", "arg": true}]}]})"),
        {"Room/Lamp", "Probe.onFire[0]", "Cellar"});
    add("hook: SetActivated without a bool",
        InRoom(R"({"name": "Lamp", "components": [{"type": "Probe", "onFire": [
                  {"target": "Room", "method": "SetActivated"}]}]})"),
        {"Room/Lamp", "Probe.onFire[0]", "SetActivated"});
    // Nothing in this scene spawns the template, so its fields must be checked at load time. Its
    // paths start at the template's own name.
    add("fault in a template", R"({"templates": [{"name": "Ghost", "children": [{"name": "Sheet",
            "components": [{"type": "Probe", "speed": true}]}]}], "objects": []})",
        {"Ghost/Sheet", "Probe.speed"});
    // The capitals matter: the file label ends in ".json", so a lower-case mention would be met by
    // the label alone.
    add("bad JSON", R"({"objects": [{"name": "Room",]})", {"JSON"});
    return v;
  }();
  return cases;
}

// Runs the whole table, loading the same good scene before each case so that no case depends on
// what the one before it left behind.
TEST_F(SceneLoaderTest, AFaultySceneIsRefusedWithOneMessageAndTheOldSceneStays) {
  int i = 0;
  for (const BadScene& c : BadScenes()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim.Load(R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Probe", "label": "keeper"}],
       "children": [{"name": "Kid", "components": [{"type": "Probe", "label": "kid"}]}]}]})",
                         "before.json"));
    sim.Frame();
    // Ref handles turn false when their object is destroyed, so they can be tested after the
    // failed load, where a raw pointer could not.
    Ref<SceneObject> keeper = FindObject("Keeper");
    Ref<Probe> kid = ProbeOf("Keeper/Kid");
    ASSERT_TRUE(keeper && kid);
    // The names bad_0.json, bad_1.json and so on tie each message to its own load.
    std::string label = "bad_" + std::to_string(i++) + ".json";
    // Reset only now, because loading before.json woke two Probes and, from the second case on,
    // destroyed the previous pair.
    g_awakes = 0;
    g_destroyed.clear();
    sim.log().Clear();

    EXPECT_FALSE(sim.Load(c.json, label));
    const std::string& err = sim.lastError();
    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with the label.
    EXPECT_EQ(err.rfind(label, 0), 0u) << "the message starts with the file: " << err;
    for (const std::string& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << "'" << m << "' in: " << err;
    // This counts error lines whatever they say, the next check those naming the file. Both being
    // 1 means that the only line is the right one.
    EXPECT_EQ(sim.log().Count("", true), 1) << "exactly one error line";
    EXPECT_EQ(sim.log().Count(label, true), 1);
    EXPECT_EQ(g_awakes, 0) << "nothing of the refused scene woke";
    EXPECT_TRUE(g_destroyed.empty()) << "no OnDestroyed, neither in the refused scene nor in the old one";

    // The previous scene is exactly as it was and goes on running.
    EXPECT_EQ(Scenes::Current(), "before");
    EXPECT_TRUE(keeper && kid);
    EXPECT_EQ(FindObject("Room"), nullptr);
    // Keeper and Kid. Inactive objects are counted too, so a Probe left over from the refused
    // scene would show even if it never woke.
    EXPECT_EQ(FindAll<Probe>(true).size(), 2u);
    ASSERT_TRUE(kid);
    int updates = kid->updates;
    sim.Frame();
    // Exactly one more: the old scene neither stopped nor gets updated twice in a frame.
    EXPECT_EQ(kid->updates, updates + 1);
  }
}

TEST_F(SceneLoaderTest, AMissingSceneFileIsLoggedOnceAndTheOldSceneStays) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})", "before.json"));
  sim.log().Clear();
  EXPECT_FALSE(sim.OpenScene("NoSuchSceneHere"));
  EXPECT_NE(sim.lastError().find("NoSuchSceneHere.json"), std::string::npos) << sim.lastError();
  EXPECT_EQ(sim.log().Count("", true), 1);
  // A name that leads out of the scene folder is refused as well, with an error line of its own.
  EXPECT_FALSE(sim.OpenScene("../escape"));
  EXPECT_EQ(sim.log().Count("", true), 2);
  EXPECT_NE(FindObject("Keeper"), nullptr);

  // A request from game code fails the same way, at the end of the frame.
  Scenes::Load("NoSuchSceneHere");
  // Scenes::Load only places the request; the attempt, and its failure, happen within this frame.
  sim.Frame();
  EXPECT_EQ(sim.log().Count("NoSuchSceneHere", true), 1);  // the same line: counted, not repeated
  EXPECT_NE(FindObject("Keeper"), nullptr);
  EXPECT_EQ(Scenes::Current(), "before");
}

// ---------------------------------------------------------------------------------------------
// Scene replacement
// ---------------------------------------------------------------------------------------------

TEST_F(SceneLoaderTest, LoadingASceneDestroysTheOldOneButKeepsPersistentRoots) {
  // Both roots have a child, to show that destruction and survival each reach the whole subtree.
  // Only the root Survivor carries Persist; its Passenger is kept through it.
  ASSERT_TRUE(sim.Load(R"({
    "templates": [{"name": "Shell", "components": [{"type": "Probe", "label": "shell"}]}],
    "objects": [
      {"name": "Old", "components": [{"type": "Probe", "label": "old"}],
       "children": [{"name": "OldKid", "components": [{"type": "Probe", "label": "oldkid"}]}]},
      {"name": "Survivor", "components": [{"type": "Persist"}, {"type": "Probe", "label": "survivor"}],
       "children": [{"name": "Passenger", "components": [{"type": "Probe", "label": "passenger"}]}]}]})",
                       "first.json"));
  sim.Frame();
  Ref<SceneObject> old = FindObject("Old");
  Ref<SceneObject> survivor = FindObject("Survivor");
  Ref<Probe> passenger = ProbeOf("Survivor/Passenger");
  ASSERT_TRUE(old && survivor && passenger);
  EXPECT_TRUE(survivor->persistent());
  // Leaves a call pending on an object about to be destroyed. The later RunFor(1) goes past its
  // 0.5 seconds, when there is no longer a Probe to call.
  ProbeOf("Old")->Schedule("Ping", 0.5f);
  int awakes = g_awakes;

  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "New", "components": [{"type": "Probe", "label": "new"}]}]})",
                       "second.json"));
  EXPECT_EQ(Scenes::Current(), "second");
  EXPECT_FALSE(old) << "the old scene is gone at once";
  EXPECT_EQ(FindObject("OldKid"), nullptr);
  // The order in which objects are destroyed is not part of what is tested, so the labels are
  // sorted before comparing.
  std::sort(g_destroyed.begin(), g_destroyed.end());
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"old", "oldkid"}))
      << "OnDestroyed for the old scene; never for the template, which never woke";
  EXPECT_EQ(g_awakes, awakes + 1) << "only the new scene woke; the survivor did not wake again";

  ASSERT_TRUE(survivor && passenger) << "a persistent root keeps its whole subtree";
  EXPECT_EQ(FindObject("Passenger"), passenger->sceneObject());
  EXPECT_NE(FindObject("New"), nullptr);
  int updates = passenger->updates;
  sim.RunFor(1);
  EXPECT_GT(passenger->updates, updates) << "the survivor goes on running in the new scene";

  // The persistent root also outlives a load requested by game code.
  Scenes::Load("NoSuchScene");  // fails: nothing changes
  sim.Frame();
  EXPECT_NE(FindObject("New"), nullptr);
  // An empty objects array is a valid scene, unlike a missing one. Loading it clears away New and
  // leaves the survivor through a second replacement.
  ASSERT_TRUE(sim.Load(R"({"objects": []})", "third.json"));
  EXPECT_TRUE(survivor);
  EXPECT_EQ(FindObject("New"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Resource folders
// ---------------------------------------------------------------------------------------------

TEST(ResourcesTest, ListFolderGivesTheFilesOfAResourceFolderSortedByName) {
  namespace fs = std::filesystem;
  TempDir root;
  fs::path skins = fs::path(root.path()) / "assets" / "Resources" / "ZorvaSkin";
  fs::create_directories(skins / "Nested");
  // The names are chosen so that other orders would show: by number, 2_free would come before
  // 10_free, and without regard to case, a_100 before C_50. Nested/deep.png must not be listed,
  // since subfolders are not entered.
  for (const char* f : {"b_200.png", "a_100.png", "C_50.png", "10_free.png", "2_free.png", "Nested/deep.png"})
    std::ofstream(skins / f) << "x";
  // An existing folder without files and a missing folder both give an empty list; only the
  // missing one logs an error, which is how they are told apart.
  fs::create_directories(fs::path(root.path()) / "assets" / "Resources" / "Empty");

  // Declared before the engine, so it is there while the engine is constructed and, as locals are
  // destroyed in reverse order, while it is torn down.
  LogCapture log;
  Engine engine(EngineConfig{root.path(), true});
  EXPECT_EQ(ResourceFolder::Files("ZorvaSkin"),
            (std::vector<std::string>{"Resources/ZorvaSkin/10_free.png", "Resources/ZorvaSkin/2_free.png",
                                      "Resources/ZorvaSkin/C_50.png", "Resources/ZorvaSkin/a_100.png",
                                      "Resources/ZorvaSkin/b_200.png"}))
      << "files only, relative to assets/, in byte order of their names";
  EXPECT_TRUE(ResourceFolder::Files("Empty").empty());
  EXPECT_EQ(log.Count("", true), 0);

  EXPECT_TRUE(ResourceFolder::Files("KettorSkin").empty());
  EXPECT_EQ(log.Count("", true), 1);
  EXPECT_EQ(log.Count("KettorSkin", true), 1) << "the missing folder is named";
}

}  // namespace
