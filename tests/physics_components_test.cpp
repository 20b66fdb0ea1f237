// Colliders, bodies, rays, contacts and the first-person mover as components in a scene.
#include <gtest/gtest.h>

#include "engine/core/TestAccess.h"
#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Script.h"
#include "platform/Physics.h"
#include "platform/Clock.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Records the contacts its object hears about.
class ContactLog : public Script {
 public:
  // Entries stand in arrival order as "enter:Name", "exit:Name" or "hit:Name#Tag". The tests
  // compare the whole vector, so a repeated or unexpected event fails them just as a missing one
  // does.
  std::vector<std::string> seen;
  void OnVolumeEnter(Collider& other) override { seen.push_back("enter:" + other.name()); }
  void OnVolumeExit(Collider& other) override { seen.push_back("exit:" + other.name()); }
  void OnContact(const ContactInfo& c) override { seen.push_back("hit:" + c.sceneObject->name + "#" + c.tag()); }
};

// The type registration has to come before a scene is loaded, because the JSON names ContactLog as
// a component. Each test gets a fresh fixture and so its own Sim, while the registration is done
// once for the suite.
class PhysicsComponentsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Registry::Register<ContactLog>("ContactLog"); }
  Sim sim;
  // Returns the first live object with this name, or nullptr if there is none. The tests
  // dereference the result directly, so a name passed here must match the one in the scene text
  // exactly.
  SceneObject* Obj(const char* n) {
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == n) return g;
    return nullptr;
  }
};

// The box is 1 thick and centred at y = -0.5, so its top face lies at y = 0 and the heights
// expected in the tests are measured from there. It is one bare object, to be spliced into a
// scene's "objects" array.
const char* kFloor = R"({"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0],
  "components": [{"type": "BoxCollider", "size": [40, 1, 40], "navigationStatic": true}]})";

// Going up +Z from the origin at height 1, the near faces are Ghost at 1.5, Volume at 3.0, Lid at
// 5 - 0.5 - 0.1 = 4.4 and Wall at 7.9. Each cast below removes or admits some of these, and the
// nearest one left must be reported.
TEST_F(PhysicsComponentsTest, TheNearestHitReportsTheBodyObjectOrTheColliderObject) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Crate", "position": [0, 1, 5], "components": [{"type": "PhysicsBody", "kinematic": true}],
     "children": [{"name": "Lid", "position": [0, 0, -0.5], "components": [{"type": "BoxCollider", "size": [1, 1, 0.2]}]}]},
    {"name": "Wall", "position": [0, 1, 8], "components": [{"type": "BoxCollider", "size": [4, 2, 0.2]}]},
    {"name": "Ghost", "layer": 2, "position": [0, 1, 2], "components": [{"type": "BoxCollider"}]},
    {"name": "Volume", "position": [0, 1, 3.5], "components": [{"type": "BoxCollider", "isVolume": true}]}
  ]})"));
  sim.Frames(2);
  RayHit hit;
  // Layer 2 is skipped by the default mask; the trigger volume is hit by default.
  ASSERT_TRUE(CastRay({0, 1, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.sceneObject->name, "Volume");
  EXPECT_NEAR(hit.distance, 3.0f, 0.01f);

  // This setting outlasts a single cast, so it is put back once the solid hit behind the volume
  // has been checked.
  SetRaysHitVolumes(false);
  ASSERT_TRUE(CastRay({0, 1, 0}, {0, 0, 1}, hit));
  // The lid has a collider but no body of its own; the body sits on its parent, the crate. That is
  // why the two names in the hit differ.
  EXPECT_EQ(hit.collider->name(), "Lid") << "the collider's own object";
  EXPECT_EQ(hit.sceneObject->name, "Crate") << "the hit object is the body's object";
  ASSERT_NE(hit.body, nullptr);
  SetRaysHitVolumes(true);

  EXPECT_TRUE(CastRay({0, 1, 0}, {0, 0, 1}, hit, kInfinity, LayerBits::Of(2)));
  EXPECT_EQ(hit.sceneObject->name, "Ghost") << "an explicit mask with layer 2 finds it";
  // With the default mask the nearest face is the volume's at 3.0, beyond the 1.0 length of this
  // ray.
  EXPECT_FALSE(CastRay({0, 1, 0}, {0, 0, 1}, hit, 1.0f)) << "too short";
  // Cast backwards from behind the wall: its far face at z = 8.1 is 0.9 away, ahead of everything
  // else on the line.
  EXPECT_TRUE(CastRay({0, 1, 9}, {0, 0, -1}, hit, kInfinity, LayerBits::Of(0)));
  EXPECT_EQ(hit.sceneObject->name, "Wall");
}

// The zone covers x from -1 to 1 and the box starts at x = 5, well outside. The box's body is
// kinematic, so it stays at the height it is given and only the moves made here can change the
// pair.
TEST_F(PhysicsComponentsTest, TriggersReportOncePerPairAndSwitchingOffInsideIsNotLeaving) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Zone", "position": [0, 1, 0], "components": [
      {"type": "BoxCollider", "size": [2, 2, 2], "isVolume": true}, {"type": "ContactLog"}]},
    {"name": "Box", "position": [5, 1, 0], "components": [
      {"type": "PhysicsBody", "kinematic": true}, {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "ContactLog"}]}
  ]})"));
  auto* zone = Obj("Zone")->Get<ContactLog>();
  auto* box = Obj("Box")->Get<ContactLog>();
  SceneObject* b = Obj("Box");
  sim.Frames(3);
  b->transform()->SetPosition({0, 1, 0});
  sim.RunFor(0.5f);
  EXPECT_EQ(zone->seen, (std::vector<std::string>{"enter:Box"}));
  EXPECT_EQ(box->seen, (std::vector<std::string>{"enter:Zone"})) << "both sides hear it";

  // Two kinds of switching off are tried, first the whole object and then only its collider. Each
  // pause of 0.2 s spans about ten fixed steps of 0.02 s, so the physics does run while the box is
  // absent.
  b->SetActivated(false);
  sim.RunFor(0.2f);
  b->SetActivated(true);
  b->Get<BoxCollider>()->set_enabled(false);
  sim.RunFor(0.2f);
  b->Get<BoxCollider>()->set_enabled(true);
  sim.RunFor(0.2f);
  EXPECT_EQ(zone->seen, (std::vector<std::string>{"enter:Box"})) << "switched off and on inside: no exit, no second enter";

  // A real move out still yields an exit, which shows that the pair was remembered through both
  // switch-offs.
  b->transform()->SetPosition({5, 1, 0});
  sim.RunFor(0.2f);
  EXPECT_EQ(zone->seen, (std::vector<std::string>{"enter:Box", "exit:Box"}));

  b->transform()->SetPosition({0, 1, 0});
  sim.RunFor(0.2f);
  // After the removal, b and the box's log pointer no longer refer to a live object, so only the
  // zone's log is read from here on.
  RemoveAtFrameEnd(b);
  sim.RunFor(0.2f);
  EXPECT_EQ(zone->seen, (std::vector<std::string>{"enter:Box", "exit:Box", "enter:Box"})) << "destroying is not leaving";
}

// Neither the zone nor the post has a PhysicsBody. The sizes and the move match the test above,
// where the box did have one, so the body is what makes the difference.
TEST_F(PhysicsComponentsTest, AStaticColliderMovedIntoAVolumeNeedsABodyToCount) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Zone", "position": [0, 1, 0], "components": [
      {"type": "BoxCollider", "size": [2, 2, 2], "isVolume": true}, {"type": "ContactLog"}]},
    {"name": "Post", "position": [5, 1, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}
  ]})"));
  sim.Frames(2);
  Obj("Post")->transform()->SetPosition({0, 1, 0});
  sim.RunFor(0.3f);
  EXPECT_TRUE(Obj("Zone")->Get<ContactLog>()->seen.empty());
}

TEST_F(PhysicsComponentsTest, ADroppedBodyTouchesTheFloorOnceWithItsTagAndComesToRest) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Can", "position": [0, 2, 0], "components": [
      {"type": "PhysicsBody", "mass": 2}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "ContactLog"}]}
  ]})"));
  auto* log = Obj("Can")->Get<ContactLog>();
  sim.RunFor(3);
  // A single entry after 3 s means that contact is reported when touching begins and not again on
  // each step while the can rests there.
  EXPECT_EQ(log->seen, (std::vector<std::string>{"hit:Floor#Ground"}));
  Transform* t = Obj("Can")->transform();
  // The can is 0.3 high, so its centre rests half of that, 0.15, above the floor's top at y = 0.
  EXPECT_NEAR(t->position().y, 0.15f, 0.03f) << "resting on the floor, pose written back to the object";
  EXPECT_LT(Obj("Can")->Get<PhysicsBody>()->velocity().Length(), 0.05f);
}

// Gravity is off and there is no floor, so the force is the only thing that can change the puck's
// velocity. Frames of exactly 0.02 s are used so that each one carries one fixed step.
TEST_F(PhysicsComponentsTest, AddForceGivesOneStepOfImpulse) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Puck", "position": [0, 5, 0], "components": [
      {"type": "PhysicsBody", "mass": 2, "affectedByGravity": false}, {"type": "SphereCollider", "radius": 0.2}]}]})"));
  sim.Frame();
  auto* rb = Obj("Puck")->Get<PhysicsBody>();
  rb->AddForce({100, 0, 0});
  sim.engine().Frame(0.02f);
  // velocity change = force * fixed step / mass = 100 * 0.02 / 2
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-3f);
  Vec3 p0 = Obj("Puck")->transform()->position();
  sim.engine().Frame(0.02f);
  // At 1 m/s one step covers 0.02 m. Had the force lasted into this second step, the speed would
  // be 2 m/s and the distance 0.04 m, outside the tolerance.
  EXPECT_NEAR(Obj("Puck")->transform()->position().x - p0.x, 0.02f, 2e-3f);
}

TEST_F(PhysicsComponentsTest, AKinematicBodyIgnoresGravityUntilSwitchedOff) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Key", "position": [0, 3, 0], "components": [
      {"type": "PhysicsBody", "kinematic": true}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}]})"));
  sim.RunFor(1);
  Transform* t = Obj("Key")->transform();
  EXPECT_FLOAT_EQ(t->position().y, 3.0f);
  Obj("Key")->Get<PhysicsBody>()->SetKinematic(false);
  sim.RunFor(0.3f);
  // Free fall for 0.3 s drops about 0.44 m, from 3.0 to roughly 2.56, so the bound of 2.8 leaves
  // room for the first steps.
  EXPECT_LT(t->position().y, 2.8f);
  sim.RunFor(2);
  EXPECT_NEAR(t->position().y, 0.1f, 0.03f);
}

// Bodies moved by code between steps go where their objects were put, even when a ray looked
// in between (rays bring static colliders up to date, not bodies): a sleeping crate teleported,
// a box riding on a moved parent, a kinematic key moved.
TEST_F(PhysicsComponentsTest, BodiesMovedByCodeAreWhereTheirObjectsWentAtTheNextStep) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Crate", "position": [0, 0.5, 0], "components": [
      {"type": "PhysicsBody"}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]},
    {"name": "Cart", "position": [0, 0, 4], "children": [
      {"name": "Box", "position": [0, 0.5, 0], "components": [
        {"type": "PhysicsBody"}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]}]},
    {"name": "Key", "position": [0, 3, -4], "components": [
      {"type": "PhysicsBody", "kinematic": true}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}]})"));
  sim.RunFor(4);  // both come to rest and fall asleep
  Transform* crate = Obj("Crate")->transform();
  Transform* box = Obj("Box")->transform();
  ASSERT_NEAR(crate->position().y, 0.15f, 0.03f);

  crate->SetPosition({3, 2, 0});
  // Only the parent is moved here. The box's own transform is left alone, and its body must still
  // follow to z = 8.
  Obj("Cart")->transform()->SetPosition({0, 0, 8});
  Obj("Key")->transform()->SetPosition({2, 3, -4});
  RayHit hit;
  CastRay({-5, 1, 0}, {1, 0, 0}, hit, 20);  // a look before the step
  sim.RunFor(2);
  EXPECT_NEAR(crate->position().x, 3, 0.02f);
  EXPECT_NEAR(crate->position().y, 0.15f, 0.03f) << "woken where it was put, it fell back to the floor";
  EXPECT_NEAR(box->position().z, 8, 0.02f);
  EXPECT_NEAR(box->position().y, 0.15f, 0.03f);
  ASSERT_TRUE(CastRay({-5, 3, -4}, {1, 0, 0}, hit, 20));
  EXPECT_EQ(hit.sceneObject, Obj("Key"));
  // The key is 0.2 wide and centred at x = 2, so the ray from the left meets its face at 1.9. The
  // hit at height 3 also shows that the kinematic key did not fall.
  EXPECT_NEAR(hit.point.x, 1.9f, 1e-3f);
}

// The player's position is at its feet: it reads y = 0 on the floor and 0.2 on the step. Walking
// direction comes from the camera on the Head child, so a scene using this fragment needs both
// objects.
const char* kWalker = R"({"name": "Player", "tag": "Player", "position": [0, 0, 0], "components": [
    {"type": "CharacterMover", "speed": 2, "radius": 0.4, "height": 1.5, "stepOffset": 0.3}],
   "children": [{"name": "Head", "position": [0, 1.4, 0], "components": [{"type": "CameraController"}]}]})";

// The step offset of 0.3 decides the two side cases: the 0.2 high step is below it and is climbed,
// the 1 m ledge is above it and blocks.
TEST_F(PhysicsComponentsTest, TheMoverWalksIsBlockedByWallsAndClimbsSteps) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + "," + kWalker + R"(,
    {"name": "Wall", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "size": [6, 2, 0.2]}]},
    {"name": "Step", "position": [4, 0.1, 0], "components": [{"type": "BoxCollider", "size": [4, 0.2, 6]}]},
    {"name": "Ledge", "position": [-3, 0.5, 0], "components": [{"type": "BoxCollider", "size": [2, 1, 6]}]}
  ]})"));
  Transform* p = Obj("Player")->transform();
  sim.RunFor(0.5f);
  // Forward (+Z) into the wall 3 m ahead: 2 m/s for 3 s would be 6 m.
  Controls::SetJoystick({0, 1});
  sim.RunFor(3);
  // The wall's near face is at 2.9 and the capsule's radius is 0.4, so the centre should stop near
  // 2.5. The bound of 2.55 allows 0.05 of slack, and the next check makes sure the player really
  // walked there.
  EXPECT_LT(p->position().z, 3.0f - 0.1f - 0.35f);
  EXPECT_GT(p->position().z, 2.0f);
  // Right onto the 0.2 m step.
  p->SetPosition({0, 0, 0});
  Controls::SetJoystick({1, 0});
  sim.RunFor(2.5f);
  EXPECT_GT(p->position().x, 2.5f);
  EXPECT_NEAR(p->position().y, 0.2f, 0.05f) << "up the step";
  // Left against the 1 m ledge: blocked.
  p->SetPosition({0, 0, 0});
  Controls::SetJoystick({-1, 0});
  sim.RunFor(2.5f);
  // The ledge's near face is at x = -2, while an unhindered walk of 2.5 s would reach -5. The
  // height check after it rules out having climbed on top.
  EXPECT_GT(p->position().x, -2.0f - 0.45f);
  EXPECT_LT(p->position().y, 0.1f);
  Controls::SetJoystick({0, 0});
}

// A mover under a parent that stands off the origin (the player under its spawn) walks off a
// 3 m ledge and falls as a body does: on the floor below in well under a second, not drifting
// down at one frame's worth of gravity.
TEST_F(PhysicsComponentsTest, AMoverUnderAParentFallsOffALedgeUnderGravity) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + R"(,
    {"name": "Ledge", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "size": [4, 3, 4]}]},
    {"name": "Spawn", "position": [-7.5, 4.4, -2.5], "children": [)" + std::string(kWalker) + R"(]}]})"));
  Transform* p = Obj("Player")->transform();
  // The position is given in world space, so the spawn's offset does not enter into it: the player
  // stands on the ledge's top at y = 3, with the edge at z = 2.
  p->SetPosition({0, 3.0f, 1.6f});
  sim.RunFor(0.5f);
  ASSERT_NEAR(p->position().y, 3.0f, 0.05f) << "standing on the ledge";
  Controls::SetJoystick({0, 1});
  sim.RunFor(0.6f);  // clear of the edge 0.4 m ahead
  Controls::SetJoystick({0, 0});
  Vec3 off = p->position();
  // The centre must be past the edge by more than the capsule's radius of 0.4, or the rim could
  // still hold the player up and the timed fall would not start cleanly.
  ASSERT_GT(off.z, 2.0f + 0.4f);
  sim.RunFor(0.9f);  // a 3 m drop takes 0.78 s
  EXPECT_NEAR(p->position().y, 0.0f, 0.05f) << "on the floor below, from " << off.y;
}

TEST_F(PhysicsComponentsTest, TheMoverWalksWhereTheCameraLooksAndChangesHeight) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + "," + kWalker + "]}"));
  auto* cam = Obj("Head")->Get<CameraController>();
  // The first angle is the vertical one, positive looking down, and the second is the heading.
  // With 30 and 90 the forward vector is about (0.87, -0.5, 0).
  cam->SetLookAngles(30, 90);
  EXPECT_NEAR(Obj("Head")->transform()->forward().x, std::cos(30 * kDegToRad), 1e-4f) << "turned right, looking down";
  EXPECT_NEAR(Obj("Head")->transform()->forward().y, -std::sin(30 * kDegToRad), 1e-4f);
  Controls::SetJoystick({0, 1});
  sim.RunFor(1);
  Controls::SetJoystick({0, 0});
  Vec3 p = Obj("Player")->transform()->position();
  // One second at 2 m/s gives 2.0 m. If the downward look shortened the stride, it would be 2 *
  // cos 30 = 1.73 m, which the tolerance of 0.15 rejects.
  EXPECT_NEAR(p.x, 2.0f, 0.15f) << "forward is the camera's heading";
  EXPECT_NEAR(p.z, 0.0f, 0.05f);

  auto* mover = Obj("Player")->Get<CharacterMover>();
  mover->SetHeight(1);
  RayHit hit;
  // A ray at 1.2 m passes over the crouched capsule and hits it when standing.
  sim.Frames(2);
  EXPECT_FALSE(CastRay(p + Vec3{-2, 1.2f, 0}, {1, 0, 0}, hit, 4));
  mover->SetHeight(1.5f);
  sim.Frames(2);
  ASSERT_TRUE(CastRay(p + Vec3{-2, 1.2f, 0}, {1, 0, 0}, hit, 4));
  EXPECT_EQ(hit.sceneObject->name, "Player");
}

TEST_F(PhysicsComponentsTest, LookInputIsScaledByTheGameSensitivity) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + "," + kWalker + "]}"));
  auto* cam = Obj("Head")->Get<CameraController>();
  CameraController::SetLookSensitivity(2.0f);
  Controls::AddLook({100, 0});
  sim.Frame();
  // 100 units of look at 0.15 degrees each, doubled by the sensitivity, make 30 degrees.
  EXPECT_NEAR(cam->horizontal(), 100 * 0.15f * 2.0f, 1e-3f);
  // The sensitivity is static and not tied to this camera, so it is set back to 1 before the next
  // measurement. There 1000 units would give 150 degrees, far past the limit of 80.
  CameraController::SetLookSensitivity(1.0f);
  Controls::AddLook({0, 1000});
  sim.Frame();
  EXPECT_FLOAT_EQ(cam->vertical(), 80.0f) << "the vertical angle is limited";
}

TEST_F(PhysicsComponentsTest, AStaticColliderMovedBetweenStepsIsWhereItsObjectIsForRaysAndTheMover) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [)") + kFloor + "," + kWalker + R"(,
    {"name": "Pivot", "position": [0, 0, 5], "children": [
      {"name": "Panel", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [3, 2, 0.2]}]}]}]})"));
  sim.RunFor(0.2f);
  RayHit hit;
  // The ray runs at 1.8 m to pass over the 1.5 m tall player standing at the origin. The panel's
  // near face is at z = 4.9, which is 5.9 from the start at z = -1.
  ASSERT_TRUE(CastRay({0, 1.8f, -1}, {0, 0, 1}, hit, 10));
  EXPECT_NEAR(hit.distance, 6 - 0.1f, 1e-3f);
  // Moved by its parent with no physics step since: the very next ray sees it there.
  Obj("Pivot")->transform()->SetPosition({0, 0, 2});
  ASSERT_TRUE(CastRay({0, 1.8f, -1}, {0, 0, 1}, hit, 10));
  EXPECT_NEAR(hit.distance, 3 - 0.1f, 1e-3f);
  // A quarter turn about the vertical lays the 3 m width along Z, leaving the panel only 0.1 to
  // either side of x = 0. The ray at x = 0.5 would have hit it before the turn and now misses.
  Obj("Pivot")->transform()->SetLocalRotation(Quat::FromAxisAngle(90, Vec3::Up()));
  EXPECT_FALSE(CastRay({0.5f, 1.8f, -1}, {0, 0, 1}, hit, 10)) << "turned edge-on, out of the ray's way";
  // The walker, stepping in frames without a fixed step, meets it where it now stands.
  Obj("Pivot")->transform()->SetLocalRotation(Quat::Identity());
  Controls::SetJoystick({0, 1});
  for (int i = 0; i < 90; ++i) sim.engine().Frame(0.01f);  // 0.9 s, half the frames without a step
  Controls::SetJoystick({0, 0});
  // The panel's face at 1.9 less the radius of 0.4 stops the player at 1.5, plus 0.02 of slack.
  // Unblocked, 0.9 s at 2 m/s would reach 1.8, so walking through the panel fails the check.
  EXPECT_LT(Obj("Player")->transform()->position().z, 2 - 0.1f - 0.4f + 0.02f);
}

}  // namespace
