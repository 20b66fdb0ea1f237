// The physics world on real Bullet: ray casts, contact reports, bodies and the character mover.
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace dh::phys {
namespace {

// Fixed step of 0.02 s, so step counts read as time: 50 steps are 1 s, 150 are 3 s, 400 are 8 s.
// The force test asserts that FixedStep() equals this value, since its expected speeds are worked
// out from it.
constexpr float kDt = 0.02f;

// Stand-ins for the components the world reports: any distinct addresses will do.
struct Tag {
  const char* name;
};

// gtest builds a new fixture for each test, so a test starts with an empty world. Tags that are
// locals of a test body end before the world does, so their addresses serve only as identities to
// compare with what the world reports.
class PhysicsWorldTest : public ::testing::Test {
 protected:
  PhysicsWorld world;
  Tag floorTag{"floor"};
  // Holds a default handle until AddFloor runs. The standing-still test asks IsValid on it before
  // the first floor exists, so a default handle has to read as absent there.
  ColliderId floor;

  // A 40 m x 40 m floor whose top face is y = 0.
  void AddFloor() { floor = StaticBox({0, -0.5f, 0}, {20, 0.5f, 20}, &floorTag); }

  // Leaves the body unset, which makes the collider static. `half` holds half extents measured
  // from the centre: the floor's {20, 0.5, 20} is 40 x 1 x 40 m, and its centre at y = -0.5 puts
  // the top face at 0.
  ColliderId StaticBox(Vec3 at, Vec3 half, void* user, int layer = 0, bool trigger = false) {
    ColliderDesc d;
    d.shape = ShapeDesc::Box(half);
    d.position = at;
    d.layer = layer;
    d.isVolume = trigger;
    d.user = user;
    return world.CreateCollider(d);
  }

  // Makes the body alone, without a shape; the tests give it colliders with Attach afterwards. The
  // defaults give a falling 1 kg body, while tests that need exact positions turn gravity off or
  // use a kinematic body.
  BodyId Body(Vec3 at, void* user, BodyType type = BodyType::Dynamic, float mass = 1, bool gravity = true) {
    BodyDesc d;
    d.type = type;
    d.position = at;
    d.mass = mass;
    d.affectedByGravity = gravity;
    d.user = user;
    return world.CreateBody(d);
  }

  // With a body set, `local` is an offset in the body's frame and not a world position: {2, 0, 0}
  // on a body at (0, 0, 5) puts the collider at (2, 0, 5). The user pointer belongs to the
  // collider and is separate from the body's.
  ColliderId Attach(BodyId body, ShapeDesc shape, void* user, Vec3 local = {}, bool trigger = false, int layer = 0) {
    ColliderDesc d;
    d.shape = std::move(shape);
    d.position = local;
    d.body = body;
    d.user = user;
    d.isVolume = trigger;
    d.layer = layer;
    return world.CreateCollider(d);
  }

  // Steps n times and collects every report.
  std::vector<ContactEvent> Run(int steps) {
    std::vector<ContactEvent> all;
    for (int i = 0; i < steps; ++i) {
      world.Step(kDt);
      // Copied after each step, because the tests that expect exactly one report over hundreds of
      // steps hold only if Contacts() gives the latest step's reports and not a growing list.
      all.insert(all.end(), world.Contacts().begin(), world.Contacts().end());
    }
    return all;
  }

  // Looks at both sides, as the tests do not rely on which collider is reported as a and which as
  // b. It compares the colliders' user pointers, not the bodies', so pass the tag given to Attach
  // or StaticBox. An event with the tag on both sides would count once.
  static int Count(const std::vector<ContactEvent>& events, ContactType type, const void* user) {
    return int(std::count_if(events.begin(), events.end(), [&](const ContactEvent& e) {
      return e.type == type && (e.userA == user || e.userB == user);
    }));
  }
};

// ---------------------------------------------------------------------------------------------
// Ray casts
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, RayReportsTheNearestColliderWithPointNormalAndDistance) {
  Tag nearTag{"near"}, farTag{"far"};
  // The far box is made first, so creation order cannot give the right answer by chance: the
  // nearest hit has to come from the distances.
  StaticBox({0, 0, 10}, {0.5f, 0.5f, 0.5f}, &farTag);
  StaticBox({0, 0, 5}, {0.5f, 0.5f, 0.5f}, &nearTag);

  auto hit = world.CastRay({0, 0, 0}, {0, 0, 2}, kInfinity);  // direction need not be unit length
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->colliderUser, &nearTag);
  EXPECT_EQ(hit->bodyUser, nullptr);
  // The near box's face is at 5 - 0.5 = 4.5. The direction has length 2, so a distance counted in
  // multiples of it would read 2.25; the expected value shows that distances are in metres.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

  EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 1}, 4.4f)) << "a ray shorter than the gap hits nothing";
  EXPECT_TRUE(world.CastRay({0, 0, 0}, {0, 0, 1}, 4.6f));
  EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 0}, 100)) << "a zero direction hits nothing";
  EXPECT_FALSE(world.CastRay({0, 0, 5}, {0, 1, 0}, 100)) << "a ray starting inside a box ignores it";

  auto all = world.CastRayAll({0, 0, 0}, {0, 0, 1}, kInfinity);
  // Asserted and not just expected, since the next lines index two elements. The list runs from
  // near to far, opposite to the order of creation, and the second distance is 10 - 0.5 = 9.5.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].colliderUser, &nearTag);
  EXPECT_EQ(all[1].colliderUser, &farTag);
  EXPECT_NEAR(all[1].distance, 9.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, RayReportsTheBodyOfAnAttachedColliderAndNoBodyForAStaticOne) {
  Tag bodyTag{"body"}, rootTag{"root collider"}, childTag{"child collider"}, wallTag{"wall"};
  // Kinematic, so nothing but SetBodyPose places it. The body, the root collider, the child
  // collider and the wall carry four different tags, so a mix-up between collider and body user
  // shows.
  BodyId body = Body({0, 0, 5}, &bodyTag, BodyType::Kinematic);
  Attach(body, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), &rootTag);
  // A collider on a child object of the body's object: belongs to the body, 2 m to its right.
  Attach(body, ShapeDesc::Sphere(0.5f), &childTag, {2, 0, 0});
  StaticBox({-2, 0, 5}, {0.5f, 0.5f, 0.5f}, &wallTag);

  auto root = world.CastRay({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->colliderUser, &rootTag);
  EXPECT_EQ(root->bodyUser, &bodyTag);
  EXPECT_EQ(world.ColliderBody(root->collider), body);

  auto child = world.CastRay({2, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->colliderUser, &childTag);
  EXPECT_EQ(child->bodyUser, &bodyTag);
  EXPECT_NEAR(child->distance, 4.5f, 1e-3f);

  auto wall = world.CastRay({-2, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->colliderUser, &wallTag);
  EXPECT_EQ(wall->bodyUser, nullptr);

  // The body moves, its child collider with it.
  world.SetBodyPose(body, {0, 0, 8}, Quat::Identity());
  // No Step lies between the pose change and this ray, so moving a body has to reach its colliders
  // for queries at once. The sphere's centre is now at z = 8 and its front at 8 - 0.5 = 7.5.
  auto moved = world.CastRay({2, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->distance, 7.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, LayerMasksChooseWhatARaySees) {
  struct Case {
    const char* name;
    int nearLayer;
    // One bit per layer: a collider on layer n is seen when bit n is set. With the near box on
    // layer 7, ~(1u << 7) clears just that bit, keeps bit 0 and so lets the ray go on to the far
    // box, while 1u << 7 sees the near box alone.
    uint32_t mask;
    bool expectNear;  // else the far box (layer 0) is hit
  };
  const Case cases[] = {
      {"default mask skips the ignore-ray-cast layer", Layers::kIgnoreRays, kRayDefault, false},
      {"all layers include layer 2", Layers::kIgnoreRays, kAllLayers, true},
      {"default mask sees other layers", 7, kRayDefault, true},
      {"a mask without the layer passes through", 7, ~(1u << 7), false},
      {"a mask of only that layer", 7, 1u << 7, true},
  };
  for (const Case& c : cases) {
    // A new world per case, or boxes from earlier cases would still stand in the ray's way.
    PhysicsWorld w;
    Tag nearTag{"near"}, farTag{"far"};
    ColliderDesc d;
    d.shape = ShapeDesc::Box({0.5f, 0.5f, 0.5f});
    d.position = {0, 0, 3};
    d.layer = c.nearLayer;
    d.user = &nearTag;
    w.CreateCollider(d);
    // The descriptor is used again with its shape unchanged; only position, layer and user are
    // overwritten for the far box. Layer 0 must be reset here, or the far box would share the near
    // one's layer and be masked out with it.
    d.position = {0, 0, 6};
    d.layer = 0;
    d.user = &farTag;
    w.CreateCollider(d);
    auto hit = w.CastRay({0, 0, 0}, {0, 0, 1}, kInfinity, c.mask);
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->colliderUser, c.expectNear ? &nearTag : &farTag) << c.name;
  }
  // Only the far box's layer is masked out: nothing at all is hit.
  Tag t{"only"};
  // The fixture's own world is still empty here, because the loop used worlds of its own. With its
  // single collider on layer 4 and bit 4 cleared, the result has to be empty.
  StaticBox({0, 0, 3}, {0.5f, 0.5f, 0.5f}, &t, 4);
  EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 1}, kInfinity, ~(1u << 4)));
}

TEST_F(PhysicsWorldTest, TriggersAreHitByDefaultAndSkippedWhenTheSettingIsOff) {
  Tag volumeTag{"volume"}, wallTag{"wall"};
  // The volume stands in front of the wall, with faces at z = 2.5 and z = 7.5. Which tag the ray
  // returns therefore tells whether the trigger was counted or passed through.
  StaticBox({0, 0, 3}, {1, 1, 0.5f}, &volumeTag, 0, true);
  StaticBox({0, 0, 8}, {1, 1, 0.5f}, &wallTag);

  ASSERT_TRUE(world.QueriesHitTriggers());
  EXPECT_EQ(world.CastRay({0, 0, 0}, {0, 0, 1}, 20)->colliderUser, &volumeTag);
  EXPECT_EQ(world.CastRayAll({0, 0, 0}, {0, 0, 1}, 20).size(), 2u);

  world.SetQueriesHitTriggers(false);
  EXPECT_EQ(world.CastRay({0, 0, 0}, {0, 0, 1}, 20)->colliderUser, &wallTag);
  // An explicit TriggerQuery on the call wins over the world's setting. Both directions are tried:
  // Hit while the setting is off, and Ignore further down while it is on.
  EXPECT_EQ(world.CastRay({0, 0, 0}, {0, 0, 1}, 20, kRayDefault, TriggerQuery::Hit)->colliderUser,
            &volumeTag);

  world.SetQueriesHitTriggers(true);
  EXPECT_EQ(world.CastRay({0, 0, 0}, {0, 0, 1}, 20, kRayDefault, TriggerQuery::Ignore)->colliderUser,
            &wallTag);
}

TEST_F(PhysicsWorldTest, EveryShapeIsHitAtItsScaledSurface) {
  struct Case {
    const char* name;
    // The shapes take scale differently. A sphere uses the largest axis: radius 0.5 with scale {1,
    // 3, 1} becomes 1.5 and is hit at 10 - 1.5 = 8.5. A capsule's height follows y and its radius
    // x and z, so scale {2, 1, 1} gives radius 1 and a side hit at 9.
    ShapeDesc shape;
    Vec3 scale;
    // True puts the frame on a kinematic body and leaves the collider's own position at zero;
    // false puts the collider itself there. The world frame is the same, so equal shapes should
    // give equal distances both ways.
    bool onBody;
    Vec3 origin;     // rays go along +Z from here, or straight down when `down`
    bool down;
    // Worked out from the frame at z = 10. A box offset by -1 and scaled by 2 has its centre at 10
    // - 2 = 8 and half extent 1, so it is hit at 7. A downward ray from y = 5 meets a capsule of
    // full height 3 at y = 1.5, a distance of 3.5; were the caps extra, it would be 3.0.
    float distance;  // expected, m
    // Only the hull case widens this. Its flat side is at z = 10 - 1 = 9 and the 1 cm margin
    // brings the surface to about 8.99, which needs a tolerance just over 0.01.
    float tolerance = 2e-4f;
  };
  // Every collider sits with its frame at (0, 0, 10).
  const Case cases[] = {
      {"box", ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {1, 1, 1}, false, {0, 0, 0}, false, 9.5f},
      {"box scaled along z", ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {1, 1, 4}, false, {0, 0, 0}, false, 8.0f},
      {"box with a centre offset", ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {0, 0, -1}), {1, 1, 1}, false, {0, 0, 0}, false,
       8.5f},
      {"centre offset is scaled", ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {0, 0, -1}), {2, 2, 2}, false, {0, 0, 0}, false,
       7.0f},
      {"sphere takes the largest scale", ShapeDesc::Sphere(0.5f), {1, 3, 1}, false, {0, 0, 0}, false, 8.5f},
      {"sphere on a body", ShapeDesc::Sphere(0.5f), {1, 1, 1}, true, {0, 0, 0}, false, 9.5f},
      {"capsule side", ShapeDesc::Capsule(0.5f, 3), {1, 1, 1}, false, {0, 0, 0}, false, 9.5f},
      {"capsule height includes the caps", ShapeDesc::Capsule(0.5f, 3), {1, 1, 1}, false, {0, 5, 10}, true, 3.5f},
      {"capsule height is scaled by y", ShapeDesc::Capsule(0.5f, 3), {1, 2, 1}, false, {0, 5, 10}, true, 2.0f},
      {"capsule radius by x and z", ShapeDesc::Capsule(0.5f, 3), {2, 1, 1}, false, {0, 0, 0}, false, 9.0f},
      {"capsule on a body", ShapeDesc::Capsule(0.5f, 3), {1, 1, 1}, true, {0, 5, 10}, true, 3.5f},
      {"mesh on a body is its hull", ShapeDesc::Mesh({{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}}, {0, 1, 2, 0, 1, 3}),
       {1, 1, 1}, true, {0, 0, 0}, false, 9.0f, 0.011f},  // a hull is grown by its 1 cm collision margin
  };
  for (const Case& c : cases) {
    PhysicsWorld w;
    Tag t{c.name};
    ColliderDesc d;
    d.shape = c.shape;
    d.scale = c.scale;
    d.user = &t;
    // Scale stays on the collider in both branches; only the placing differs.
    if (c.onBody) {
      BodyDesc bd;
      bd.type = BodyType::Kinematic;
      bd.position = {0, 0, 10};
      d.body = w.CreateBody(bd);
    } else {
      d.position = {0, 0, 10};
    }
    ASSERT_FALSE(w.CreateCollider(d).IsNull()) << c.name;
    auto hit = w.CastRay(c.origin, c.down ? Vec3{0, -1, 0} : Vec3{0, 0, 1}, 50);
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->colliderUser, &t) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, c.tolerance) << c.name;
    // Ties point and distance together: for a unit direction the hit point must lie exactly that
    // far from the origin, whatever the shape.
    EXPECT_NEAR(Distance(hit->point, c.origin), hit->distance, 1e-4f) << c.name;
  }
}

TEST_F(PhysicsWorldTest, StaticTriangleMeshIsHitAndCarriesBodies) {
  Tag meshTag{"mesh floor"}, boxTag{"box"};
  // A 10 m x 10 m square at y = 0 made of two triangles.
  ColliderDesc d;
  // Both triangles share the edge from vertex 0 to vertex 2. Their winding gives a normal pointing
  // down: for the first, (10, 0, 0) x (10, 0, 10) = (0, -100, 0). The upward normal expected below
  // thus has to be turned towards the ray.
  d.shape = ShapeDesc::Mesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3});
  d.user = &meshTag;
  world.CreateCollider(d);

  // x = z = 1 lies on the diagonal shared by the two triangles, so this also checks that a ray
  // cannot slip through between them.
  auto hit = world.CastRay({1, 3, 1}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->colliderUser, &meshTag);
  EXPECT_NEAR(hit->distance, 3.0f, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f) << "the normal faces the ray";

  // The box starts with its bottom at 0.75 m, falls for about 0.4 s and has the rest of the 3 s to
  // settle with its centre at its half height, 0.25.
  BodyId box = Body({0, 1, 0}, &boxTag);
  Attach(box, ShapeDesc::Box({0.25f, 0.25f, 0.25f}), &boxTag);
  Run(150);
  EXPECT_NEAR(world.BodyPose(box).position.y, 0.25f, 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Contacts
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, TriggerEnterAndExitAreReportedOncePerPair) {
  Tag volumeTag{"volume"}, bodyTag{"body"}, ballTag{"ball"};
  ColliderId volume = StaticBox({0, 0, 5}, {1, 1, 1}, &volumeTag, 0, true);
  // A ball flying straight through the volume at 5 m/s, no gravity.
  BodyId body = Body({0, 0, 0}, &bodyTag, BodyType::Dynamic, 1, false);
  Attach(body, ShapeDesc::Sphere(0.25f), &ballTag);
  // The ball moves 0.1 m per step. It should touch the volume when its centre is at 4 - 0.25 =
  // 3.75 and leave when it is at 6 + 0.25 = 6.25, so about 0.75 s and 1.25 s, both well within the
  // 3 s of the loop.
  world.SetBodyVelocity(body, {0, 0, 5});

  // -1 means not seen. If the exit never came, exitStep would stay at -1 and the order check would
  // fail along with the counts.
  int enterStep = -1, exitStep = -1;
  std::vector<ContactEvent> all;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    for (const ContactEvent& e : world.Contacts()) {
      all.push_back(e);
      if (e.type == ContactType::TriggerEnter) enterStep = i;
      if (e.type == ContactType::TriggerExit) exitStep = i;
    }
  }
  EXPECT_EQ(Count(all, ContactType::TriggerEnter, &volumeTag), 1);
  EXPECT_EQ(Count(all, ContactType::TriggerExit, &volumeTag), 1);
  EXPECT_EQ(all.size(), 2u) << "a trigger never reports a collision";
  EXPECT_NEAR(world.BodyVelocity(body).z, 5.0f, 1e-4f) << "and never pushes";
  EXPECT_GT(exitStep, enterStep);
  // The ball reaches the volume's near face (z = 4) after about 3.75 m / 5 m/s = 0.75 s.
  EXPECT_NEAR(enterStep * kDt, 0.75f, 0.06f);
  ASSERT_FALSE(all.empty());
  const ContactEvent& enter = all.front();
  // The world may report the pair either way round, so the collider handle and the other side's
  // user are checked together for each order.
  EXPECT_TRUE((enter.a == volume && enter.userB == &ballTag) || (enter.b == volume && enter.userA == &ballTag));
  EXPECT_TRUE(enter.bodyUserA == &bodyTag || enter.bodyUserB == &bodyTag);
}

TEST_F(PhysicsWorldTest, BodyRestingInsideATriggerEntersOnceAndNeverFlickers) {
  AddFloor();
  Tag volumeTag{"volume"}, boxTag{"box"};
  // The volume spans y = -0.5 to 1.5, so it dips into the floor, and the box starts wholly inside
  // it. The enter must come from overlap at the start, not from crossing a face, and two static
  // colliders must not report each other.
  StaticBox({0, 0.5f, 0}, {2, 1, 2}, &volumeTag, 0, true);
  BodyId box = Body({0, 1, 0}, &boxTag);
  Attach(box, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), &boxTag);

  auto events = Run(400);  // 8 s: lands, rests, falls asleep
  // Sleep matters here: a pair kept alive only by fresh contact work would end when the body falls
  // asleep and come back when it wakes. The zero exits below rule that out.
  EXPECT_TRUE(world.IsBodySleeping(box));
  EXPECT_EQ(Count(events, ContactType::TriggerEnter, &volumeTag), 1);
  EXPECT_EQ(Count(events, ContactType::TriggerExit, &volumeTag), 0);
  EXPECT_EQ(Count(events, ContactType::CollisionEnter, &floorTag), 1);
  EXPECT_EQ(Count(events, ContactType::CollisionExit, &floorTag), 0);
}

// Bodies at rest keep their contacts step after step without a report; taking one of two
// sleeping crates away and back reports its leaving and coming only, the other stays as it was.
TEST_F(PhysicsWorldTest, OneOfTwoRestingCratesTakenAwayAndBackReportsOnlyItself) {
  AddFloor();
  Tag volumeTag{"volume"}, aTag{"crate a"}, bTag{"crate b"};
  StaticBox({0, 0.5f, 0}, {3, 1, 3}, &volumeTag, 0, true);
  // Both crates start 0.1 m above the floor and 2 m apart, inside a volume that reaches 3 m to
  // each side. They never touch, so a report about one cannot be caused by the other.
  BodyId a = Body({-1, 0.4f, 0}, &aTag);
  Attach(a, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), &aTag);
  BodyId b = Body({1, 0.4f, 0}, &bTag);
  Attach(b, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), &bTag);
  Run(400);
  ASSERT_TRUE(world.IsBodySleeping(a) && world.IsBodySleeping(b));
  EXPECT_TRUE(Run(100).empty()) << "at rest nothing is reported";

  // The new place is outside the volume but still over the floor, which reaches to 20 m. The crate
  // is again 0.1 m up, so it leaves the trigger and lands once more.
  world.SetBodyPose(a, {10, 0.4f, 10}, Quat::Identity());
  auto away = Run(100);
  EXPECT_EQ(Count(away, ContactType::TriggerExit, &aTag), 1);
  EXPECT_EQ(Count(away, ContactType::CollisionEnter, &aTag), 1) << "it lands on the floor out there";
  EXPECT_EQ(Count(away, ContactType::TriggerExit, &bTag) + Count(away, ContactType::CollisionExit, &bTag), 0);

  // At y = 1.5 the crate's bottom is at 1.2, below the volume's top at 1.5 and clear of the floor.
  // So it enters the volume and leaves the floor at once, then lands: the three reports counted
  // below.
  world.SetBodyPose(a, {-1, 1.5f, 0}, Quat::Identity());
  auto back = Run(400);
  EXPECT_EQ(Count(back, ContactType::TriggerEnter, &aTag), 1);
  EXPECT_EQ(Count(back, ContactType::CollisionExit, &aTag), 1) << "lifted off the floor";
  EXPECT_EQ(Count(back, ContactType::CollisionEnter, &aTag), 1) << "and down on it again";
  EXPECT_EQ(int(back.size()), 3);
  EXPECT_TRUE(world.IsBodySleeping(a) && world.IsBodySleeping(b));
}

TEST_F(PhysicsWorldTest, RollingAndSlidingBodiesStayInContactWithTheFloor) {
  AddFloor();
  Tag ballTag{"ball"}, crateTag{"crate"};
  BodyDesc d;
  // The centre height equals the radius, so the ball starts touching the floor, as the crate does
  // at 0.25. No drop or bounce can add an exit and a second enter.
  d.position = {0, 0.3f, 0};
  d.velocity = {4, 0, 1};
  d.user = &ballTag;
  BodyId ball = world.CreateBody(d);
  Attach(ball, ShapeDesc::Sphere(0.3f), &ballTag);
  // The descriptor is used again, so the crate keeps the velocity {4, 0, 1}. The 5 m between them
  // along z keeps the two bodies apart.
  d.position = {0, 0.25f, 5};
  d.user = &crateTag;
  BodyId crate = world.CreateBody(d);
  Attach(crate, ShapeDesc::Box({0.25f, 0.25f, 0.25f}), &crateTag);

  auto events = Run(200);  // the ball rolls about 10 m, the crate slides to a stop
  // Shows that the ball really travelled, so the single enter is not just that of a body at rest.
  // Even at the full 4 m/s it covers only 16 m in the 4 s and cannot reach the floor's edge at 20
  // m.
  EXPECT_GT(world.BodyPose(ball).position.x, 5.0f);
  for (const Tag* t : {&ballTag, &crateTag}) {
    EXPECT_EQ(Count(events, ContactType::CollisionEnter, t), 1) << t->name;
    EXPECT_EQ(Count(events, ContactType::CollisionExit, t), 0) << t->name;
  }
}

TEST_F(PhysicsWorldTest, StaticAndKinematicPairsReportNothingWithoutABodyOrADynamicSide) {
  Tag volumeTag{"volume"}, wallTag{"wall"}, kinTag{"kinematic"}, kinCol{"kinematic collider"};
  StaticBox({0, 0, 0}, {2, 2, 2}, &volumeTag, 0, true);
  StaticBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, &wallTag);  // static inside a static trigger: no body, no pair
  BodyId kin = Body({5, 0, 0}, &kinTag, BodyType::Kinematic);
  Attach(kin, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), &kinCol);
  StaticBox({5, 0, 0}, {0.5f, 0.5f, 0.5f}, &wallTag);  // kinematic overlapping static: no collision

  auto events = Run(20);
  EXPECT_TRUE(events.empty());

  // The kinematic body moved into the trigger does count (a kinematic body is a body).
  world.SetBodyPose(kin, {1, 0, 0}, Quat::Identity());
  events = Run(5);
  // Exactly one: the body now overlaps the trigger and touches the wall at the origin, yet that
  // wall is static and gives no collision. The overlap it left at x = 5 never was a pair, so no
  // exit comes either.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, ContactType::TriggerEnter);
}

TEST_F(PhysicsWorldTest, AttachedTriggerOfAKinematicBodyEntersAStaticFloor) {
  AddFloor();
  Tag frameTag{"picture frame"}, frameSolid{"frame collider"}, frameVolume{"frame volume"};
  BodyId frame = Body({0, 2, 0}, &frameTag, BodyType::Kinematic);
  Attach(frame, ShapeDesc::Box({0.4f, 0.3f, 0.05f}), &frameSolid);
  // The trigger around it overlaps the frame's own solid collider: same body, never a pair.
  Attach(frame, ShapeDesc::Box({0.5f, 0.4f, 0.2f}), &frameVolume, {}, true);

  auto events = Run(50);
  EXPECT_TRUE(events.empty()) << "hanging kinematic: no gravity, no contact with its own parts";
  EXPECT_NEAR(world.BodyPose(frame).position.y, 2.0f, 1e-5f);

  // From here gravity acts on it. The volume reaches 0.4 m below the centre and the solid part
  // only 0.3 m, so both must meet the floor, each with its own kind of report.
  world.SetBodyKinematic(frame, false);
  events = Run(100);
  EXPECT_EQ(Count(events, ContactType::TriggerEnter, &frameVolume), 1);
  EXPECT_EQ(Count(events, ContactType::CollisionEnter, &frameSolid), 1);
  // Each report must have the floor on one side. A pair between the frame's solid and its own
  // volume would have neither side equal to the floor's tag.
  for (const ContactEvent& e : events) EXPECT_TRUE(e.userA == &floorTag || e.userB == &floorTag);
}

// A kinematic body left where it is lets its triggers rest between looks; whatever comes to
// them (a static collider moved, switched on or off, a body falling in) is still seen.
TEST_F(PhysicsWorldTest, TriggerOfAStillKinematicBodySeesWhatComesAndGoes) {
  Tag frameTag{"frame"}, volumeTag{"frame volume"}, wallTag{"wall"}, crateTag{"crate"};
  BodyId frame = Body({0, 2, 0}, &frameTag, BodyType::Kinematic);
  Attach(frame, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), &volumeTag, {}, true);
  ColliderId wall = StaticBox({5, 2, 0}, {0.5f, 0.5f, 0.5f}, &wallTag);
  EXPECT_TRUE(Run(50).empty());

  struct Case {
    const char* what;
    // The lambdas capture by reference, so they see the handle in `wall` as it is when they run.
    // This matters once a case replaces it with a new collider.
    std::function<void()> act;
    ContactType expected;
    const void* other;
  };
  // The cases run in order in one world, each starting where the one before left things, so they
  // cannot be reordered. The volume spans -0.5 to 0.5 in x and the wall is 1 m wide: at x = 0.6 it
  // reaches in to 0.1, at x = 5 it is clear.
  std::vector<Case> cases = {
      {"wall moved in", [&] { world.SetColliderPose(wall, {0.6f, 2, 0}, Quat::Identity()); }, ContactType::TriggerEnter, &wallTag},
      {"wall moved out", [&] { world.SetColliderPose(wall, {5, 2, 0}, Quat::Identity()); }, ContactType::TriggerExit, &wallTag},
      {"wall moved in again", [&] { world.SetColliderPose(wall, {-0.6f, 2, 0}, Quat::Identity()); }, ContactType::TriggerEnter, &wallTag},
      {"wall switched off, moved away and on", [&] {
         // Switching off keeps the pair in memory and reports nothing. The exit can come only
         // after the wall is switched on at its new place outside, so the order of these three
         // calls is the point of the case.
         world.SetColliderEnabled(wall, false);
         world.SetColliderPose(wall, {5, 2, 0}, Quat::Identity());
         world.SetColliderEnabled(wall, true);
       }, ContactType::TriggerExit, &wallTag},
      {"wall made inside", [&] {
         // The old wall is outside by now, so destroying it has no pair to end. The new one spans
         // y = 2.4 to 2.8 and reaches 0.1 m into the volume's top at 2.5.
         world.DestroyCollider(wall);
         wall = StaticBox({0, 2.6f, 0}, {0.2f, 0.2f, 0.2f}, &wallTag);
       }, ContactType::TriggerEnter, &wallTag},
      {"crate dropped in", [&] {
         // The crate's left side is at 0.45 - 0.2 = 0.25, just past the small wall's edge at 0.2,
         // so it falls clear of it. Its bottom covers the 1.3 m to the volume in about 0.5 s of
         // the 1.2 s run.
         BodyId crate = Body({0.45f, 4, 0.3f}, &crateTag);
         Attach(crate, ShapeDesc::Box({0.2f, 0.2f, 0.2f}), &crateTag);
       }, ContactType::TriggerEnter, &crateTag},
  };
  for (const Case& c : cases) {
    c.act();
    auto events = Run(60);
    // Counts only the expected type with the expected partner. The crate falls out of the bottom
    // of the volume within the same run, and that exit must not spoil the count.
    int matching = 0;
    for (const ContactEvent& e : events)
      if (e.type == c.expected && (e.userA == c.other || e.userB == c.other)) ++matching;
    EXPECT_EQ(matching, 1) << c.what;
  }
}

TEST_F(PhysicsWorldTest, CollisionEnterIsReportedOnceWithTheOtherColliderAndThePoint) {
  AddFloor();
  Tag boxTag{"box"}, boxCol{"box collider"};
  BodyId box = Body({3, 2, 0}, &boxTag, BodyType::Dynamic, 2);
  Attach(box, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), &boxCol);

  auto events = Run(300);
  // Asserted, because the search below is dereferenced without a check and needs at least one
  // CollisionEnter to find.
  ASSERT_EQ(Count(events, ContactType::CollisionEnter, &boxCol), 1);
  auto it = std::find_if(events.begin(), events.end(),
                         [](const ContactEvent& e) { return e.type == ContactType::CollisionEnter; });
  bool boxIsA = it->userA == &boxCol;
  EXPECT_EQ(boxIsA ? it->userB : it->userA, &floorTag);
  EXPECT_EQ(boxIsA ? it->bodyUserA : it->bodyUserB, &boxTag);
  EXPECT_EQ(boxIsA ? it->bodyUserB : it->bodyUserA, nullptr);
  EXPECT_NEAR(it->point.y, 0.0f, 0.05f);
  // The contact point can be anywhere on the box's bottom face, up to half its width from the
  // centre, hence a tolerance of 0.5 plus a little.
  EXPECT_NEAR(it->point.x, 3.0f, 0.51f);
  // From b towards a: up when the box is a.
  EXPECT_NEAR(it->normal.y, boxIsA ? 1.0f : -1.0f, 0.05f);
  EXPECT_EQ(Count(events, ContactType::CollisionExit, &boxCol), 0);
}

TEST_F(PhysicsWorldTest, LeavingTheWorldInsideAVolumeIsNotLeavingTheVolume) {
  Tag volumeTag{"volume"}, playerTag{"player"}, playerCol{"player collider"};
  StaticBox({0, 0, 0}, {2, 2, 2}, &volumeTag, 0, true);
  BodyId player = Body({0, 0, 0}, &playerTag, BodyType::Kinematic);
  ColliderId col = Attach(player, ShapeDesc::Capsule(0.4f, 1.8f), &playerCol);
  // The player starts inside, so the first steps report the enter. The checks after it are about
  // whether this pair is remembered.
  ASSERT_EQ(Count(Run(3), ContactType::TriggerEnter, &volumeTag), 1);

  // Collider off and on again inside: nothing at all.
  world.SetColliderEnabled(col, false);
  // Neither switching off nor switching on inside the volume may report: the pair is kept while
  // the collider is out of the world and found unchanged on return.
  EXPECT_TRUE(Run(20).empty());
  world.SetColliderEnabled(col, true);
  EXPECT_TRUE(Run(20).empty());

  // Object deactivated (the whole body out) and back: nothing either.
  world.SetBodyEnabled(player, false);
  EXPECT_TRUE(Run(20).empty());
  // With triggers ignored the player's capsule is the only thing this ray could hit, so a miss
  // shows that disabling the body took its collider out of queries too.
  EXPECT_FALSE(world.CastRay({0, 5, 0}, {0, -1, 0}, 10, kAllLayers, TriggerQuery::Ignore));
  world.SetBodyEnabled(player, true);
  EXPECT_TRUE(Run(20).empty());

  // Taken out inside, brought back outside: the remembered pair ends with one exit.
  world.SetColliderEnabled(col, false);
  // Moved while its collider is off, so the change of overlap is not seen at this time. The exit
  // is due only once the collider is back and found outside.
  world.SetBodyPose(player, {10, 0, 0}, Quat::Identity());
  EXPECT_TRUE(Run(5).empty());
  world.SetColliderEnabled(col, true);
  auto events = Run(5);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, ContactType::TriggerExit);

  // Taken out without keeping pairs: coming back inside is a new enter.
  world.SetBodyPose(player, {0, 0, 0}, Quat::Identity());
  ASSERT_EQ(Count(Run(3), ContactType::TriggerEnter, &volumeTag), 1);
  // Without keepPairs the pair is forgotten on the spot and with no exit. Coming back inside must
  // then read as a first meeting, unlike the earlier off and on.
  world.SetColliderEnabled(col, false, /*keepPairs=*/false);
  EXPECT_TRUE(Run(5).empty());
  world.SetColliderEnabled(col, true);
  EXPECT_EQ(Count(Run(3), ContactType::TriggerEnter, &volumeTag), 1);

  // Destroyed inside: no exit, and the handle reads as absent.
  world.DestroyCollider(col);
  EXPECT_FALSE(world.IsValid(col));
  EXPECT_TRUE(Run(10).empty());
}

TEST_F(PhysicsWorldTest, DisablingAVolumeAroundABodyKeepsThePairToo) {
  Tag volumeTag{"volume"}, boxTag{"box"};
  ColliderId volume = StaticBox({0, 0, 0}, {2, 2, 2}, &volumeTag, 0, true);
  // Without gravity the box floats still inside the volume and can fall asleep with nothing under
  // it.
  BodyId box = Body({0, 0, 0}, &boxTag, BodyType::Dynamic, 1, false);
  Attach(box, ShapeDesc::Box({0.2f, 0.2f, 0.2f}), &boxTag);
  ASSERT_EQ(Count(Run(3), ContactType::TriggerEnter, &volumeTag), 1);
  world.SetColliderEnabled(volume, false);
  EXPECT_TRUE(Run(200).empty()) << "the body falls asleep meanwhile";
  world.SetColliderEnabled(volume, true);
  EXPECT_TRUE(Run(10).empty());
  // Moving the volume away from the sleeping body ends the pair.
  world.SetColliderPose(volume, {0, 10, 0}, Quat::Identity());
  // The volume now spans y = 8 to 12 while the box sleeps at the origin. The exit has to be found
  // although the only body of the pair is not moving.
  auto events = Run(3);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, ContactType::TriggerExit);
}

// ---------------------------------------------------------------------------------------------
// Bodies
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, SleepingBodyFallsWhenItsSupportGoesAway) {
  enum class Removal { Moved, Disabled, Destroyed };
  // Each way of removing the shelf gets its own world. Once the box sleeps, nothing it does itself
  // would start it moving, so each of the three calls has to wake what rests on the shelf.
  for (Removal how : {Removal::Moved, Removal::Disabled, Removal::Destroyed}) {
    PhysicsWorld w;
    Tag shelfTag{"shelf"}, boxTag{"box"};
    ColliderDesc shelfDesc;
    shelfDesc.shape = ShapeDesc::Box({1, 0.05f, 1});
    shelfDesc.position = {0, 1, 0};
    shelfDesc.user = &shelfTag;
    ColliderId shelf = w.CreateCollider(shelfDesc);
    BodyDesc bd;
    // The shelf's top is at 1.05 and the box's bottom at 1.3 - 0.25 = 1.05, so it starts at rest
    // there and sleeps well within the 6 s.
    bd.position = {0, 1.3f, 0};
    bd.user = &boxTag;
    BodyId box = w.CreateBody(bd);
    ColliderDesc cd;
    cd.shape = ShapeDesc::Box({0.25f, 0.25f, 0.25f});
    cd.body = box;
    cd.user = &boxTag;
    w.CreateCollider(cd);
    for (int i = 0; i < 300; ++i) w.Step(kDt);
    ASSERT_TRUE(w.IsBodySleeping(box)) << int(how);

    if (how == Removal::Moved) w.SetColliderPose(shelf, {5, 1, 0}, Quat::Identity());
    if (how == Removal::Disabled) w.SetColliderEnabled(shelf, false);
    if (how == Removal::Destroyed) w.DestroyCollider(shelf);
    // 20 steps are 0.4 s of free fall, about 0.8 m, which takes the box from 1.3 to near 0.5 and
    // clearly below the limit of 1.0.
    for (int i = 0; i < 20; ++i) w.Step(kDt);
    EXPECT_LT(w.BodyPose(box).position.y, 1.0f) << int(how);
  }
}

TEST_F(PhysicsWorldTest, StepAdvancesExactlyOneStepOfTheGivenLength) {
  // Lengths other than the usual 0.02 s show whether a step is split up or rounded. For 0.1 s one
  // whole step falls 9.81 x 0.01 = 0.0981 m, while two halves would fall only 0.0736 m.
  for (float dt : {0.02f, 0.05f, 1.0f / 60.0f, 0.1f}) {
    PhysicsWorld w;
    Tag t{"falling"};
    BodyDesc d;
    d.position = {0, 10, 0};
    BodyId b = w.CreateBody(d);
    ColliderDesc c;
    c.shape = ShapeDesc::Sphere(0.1f);
    c.body = b;
    c.user = &t;
    w.CreateCollider(c);
    w.Step(dt);
    // One semi-implicit Euler step: velocity first, then position with the new velocity.
    EXPECT_NEAR(w.BodyVelocity(b).y, -9.81f * dt, 1e-5f) << dt;
    EXPECT_NEAR(w.BodyPose(b).position.y, 10 - 9.81f * dt * dt, 1e-5f) << dt;
  }
  // Captures what is logged from here on; a step of zero length must leave one error line.
  LogCapture log;
  world.Step(0);
  EXPECT_EQ(log.Count("positive time step", true), 1);
}

TEST_F(PhysicsWorldTest, AddForceChangesVelocityByOneStepsWorth) {
  struct Case {
    PushMode mode;
    float expectedSpeed;  // force 100 N on 2 kg, fixed step 0.02 s
  };
  // For 100 N on 2 kg over 0.02 s: a step force gives 100 x 0.02 / 2 = 1 m/s, an acceleration
  // leaves out the mass and gives 2, an impulse leaves out the time and gives 50, and a speed
  // change leaves out both and gives 100.
  const Case cases[] = {
      {PushMode::StepForce, 100 * kDt / 2},
      {PushMode::StepAcceleration, 100 * kDt},
      {PushMode::Impulse, 100.0f / 2},
      {PushMode::SpeedChange, 100.0f},
  };
  for (const Case& c : cases) {
    PhysicsWorld w;
    ASSERT_FLOAT_EQ(w.FixedStep(), kDt);
    Tag t{"shot"};
    BodyDesc d;
    d.mass = 2;
    d.affectedByGravity = false;
    BodyId b = w.CreateBody(d);
    ColliderDesc cd;
    cd.shape = ShapeDesc::Sphere(0.1f);
    cd.body = b;
    cd.user = &t;
    w.CreateCollider(cd);

    w.AddForce(b, {100, 0, 0}, c.mode);
    w.Step(kDt);
    EXPECT_NEAR(w.BodyVelocity(b).x, c.expectedSpeed, c.expectedSpeed * 1e-4f) << int(c.mode);
    // The velocity is changed before the position moves on, so the first step already covers a
    // full step at the new speed.
    EXPECT_NEAR(w.BodyPose(b).position.x, c.expectedSpeed * kDt, c.expectedSpeed * kDt * 1e-3f) << int(c.mode);
    w.Step(kDt);  // applied once: the next step coasts at the same speed
    EXPECT_NEAR(w.BodyVelocity(b).x, c.expectedSpeed, c.expectedSpeed * 1e-4f) << int(c.mode);
    EXPECT_NEAR(w.BodyPose(b).position.x, 2 * c.expectedSpeed * kDt, c.expectedSpeed * kDt * 2e-3f) << int(c.mode);
  }
}

TEST_F(PhysicsWorldTest, RaysBetweenStepsFindAFastBodyWhereTheStepLeftIt) {
  Tag ballTag{"ball"};
  BodyId ball = Body({0, 0, 0}, &ballTag, BodyType::Dynamic, 1, false);
  Attach(ball, ShapeDesc::Sphere(0.2f), &ballTag);
  world.SetBodyVelocity(ball, {20, 0, 0});  // 0.4 m per step, twice its size
  for (int i = 0; i < 20; ++i) {
    world.Step(kDt);
    Vec3 at = world.BodyPose(ball).position;
    // The ray goes down through the position just read and must meet the sphere's top, 5 - 0.2 =
    // 4.8 below. A query still using the place of the step before would be 0.4 m off and miss a
    // ball of radius 0.2.
    auto hit = world.CastRay(at + Vec3{0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit) << "step " << i;
    EXPECT_NEAR(hit->distance, 4.8f, 1e-3f);
  }
}

TEST_F(PhysicsWorldTest, ThrownBodyComesToRestOnTheFloor) {
  AddFloor();
  Tag itemTag{"item"};
  BodyId item = Body({0, 1.5f, 0}, &itemTag, BodyType::Dynamic, 0.5f);
  Attach(item, ShapeDesc::Box({0.2f, 0.1f, 0.15f}), &itemTag);
  // No mode is given, and the speed checked below is that of a step force: 150 x 0.02 / 0.5 = 6
  // m/s forward and 50 x 0.02 / 0.5 = 2 m/s up.
  world.AddForce(item, {150, 50, 0});  // a throw: 6 m/s forward, 2 m/s up
  world.Step(kDt);
  EXPECT_NEAR(world.BodyVelocity(item).x, 150 * kDt / 0.5f, 0.01f);

  Run(500);
  Pose p = world.BodyPose(item);
  EXPECT_GT(p.position.x, 1.0f) << "it flew forward";
  // The half extents are 0.2, 0.1 and 0.15, so a box lying on a face has its centre at one of
  // these heights. The limits are the smallest and the largest of them with 0.01 m to spare.
  EXPECT_GT(p.position.y, 0.09f) << "not sunk into the floor";
  EXPECT_LT(p.position.y, 0.21f) << "lying, on one of its faces";
  EXPECT_LT(world.BodyVelocity(item).Length(), 0.05f);
}

TEST_F(PhysicsWorldTest, KinematicBodyIgnoresGravityUntilSwitchedToDynamic) {
  Tag tag{"frame"};
  BodyId b = Body({0, 5, 0}, &tag, BodyType::Kinematic);
  Attach(b, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), &tag);
  // 1000 N for one step would add 20 m/s to this 1 kg body. The speed checked after the switch to
  // dynamic shows that the push was dropped and not stored for later.
  world.AddForce(b, {0, 1000, 0});  // ignored while kinematic
  Run(50);
  EXPECT_EQ(world.BodyPose(b).position.y, 5.0f);
  EXPECT_EQ(world.BodyVelocity(b).y, 0.0f);
  EXPECT_TRUE(world.IsBodyKinematic(b));

  world.SetBodyKinematic(b, false);
  Run(25);  // 0.5 s of free fall
  EXPECT_NEAR(world.BodyVelocity(b).y, -9.81f * 0.5f, 0.05f);
  // The formula is for smooth motion, 0.5 x 9.81 x 0.5² = 1.23 m. Stepping velocity first falls a
  // little further, about 1.28 m, and the tolerance covers that.
  EXPECT_NEAR(world.BodyPose(b).position.y, 5.0f - 0.5f * 9.81f * 0.25f, 0.15f);

  world.SetBodyKinematic(b, true);
  float y = world.BodyPose(b).position.y;
  Run(25);
  // Exact equality is meant: a kinematic body is not moved by the step, so not even rounding may
  // change its height.
  EXPECT_EQ(world.BodyPose(b).position.y, y) << "back to kinematic: stops where it is";
}

TEST_F(PhysicsWorldTest, MovedKinematicBodyPushesADynamicOne) {
  AddFloor();
  Tag doorTag{"door"}, boxTag{"box"};
  BodyId door = Body({0, 0.5f, 0}, &doorTag, BodyType::Kinematic);
  Attach(door, ShapeDesc::Box({0.1f, 0.5f, 1}), &doorTag);
  BodyId box = Body({0.5f, 0.25f, 0}, &boxTag, BodyType::Dynamic, 1);
  Attach(box, ShapeDesc::Box({0.25f, 0.25f, 0.25f}), &boxTag);
  struct Case {
    const char* what;
    int settle;  // steps before the door moves
    bool asleep;
  };
  for (const Case& c : {Case{"box awake", 20, false}, Case{"box fast asleep", 400, true}}) {
    // Both cases share one world, so the door and the box are put back and the box's speed cleared
    // before each. The door starts 0.15 m short of the box and does not touch it while it settles.
    world.SetBodyPose(door, {0, 0.5f, 0}, Quat::Identity());
    world.SetBodyPose(box, {0.5f, 0.25f, 0}, Quat::Identity());
    world.SetBodyVelocity(box, {});
    Run(c.settle);
    ASSERT_EQ(world.IsBodySleeping(box), c.asleep) << c.what;
    for (int i = 1; i <= 50; ++i) {
      // Without teleport the world treats the change as motion and gives the door a speed, 0.02 m
      // in 0.02 s. That speed is what carries the box, and it must also wake a sleeping one.
      world.SetBodyPose(door, {0.02f * i, 0.5f, 0}, Quat::Identity(), /*teleport=*/false);  // 1 m/s
      world.Step(kDt);
    }
    // The door's face ends at x = 1.1; the box is carried ahead of it at the door's speed.
    EXPECT_GT(world.BodyPose(box).position.x, 1.1f + 0.25f - 0.01f) << c.what;
    EXPECT_NEAR(world.BodyVelocity(box).x, 1.0f, 0.1f) << c.what;
  }
}

TEST_F(PhysicsWorldTest, GravitySwitchAndDisabledBodies) {
  Tag tag{"body"};
  BodyId b = Body({0, 3, 0}, &tag, BodyType::Dynamic, 1, /*gravity=*/false);
  Attach(b, ShapeDesc::Sphere(0.5f), &tag);
  Run(20);
  EXPECT_NEAR(world.BodyPose(b).position.y, 3.0f, 1e-5f);
  world.SetBodyUseGravity(b, true);
  Run(10);
  EXPECT_LT(world.BodyPose(b).position.y, 2.9f);

  // Out of the world it neither falls nor is hit; back in at the pose it was given.
  world.SetBodyEnabled(b, false);
  // The pose is set while the body is out of the world, so it must be stored and used on return.
  world.SetBodyPose(b, {4, 3, 0}, Quat::Identity());
  world.SetBodyVelocity(b, {});
  Run(10);
  EXPECT_NEAR(world.BodyPose(b).position.y, 3.0f, 1e-5f);
  EXPECT_FALSE(world.CastRay({4, 10, 0}, {0, -1, 0}, 20));
  world.SetBodyEnabled(b, true);
  // Cast with no Step after enabling, so the body must be back in queries at once. The sphere's
  // top is at 3 + 0.5 = 3.5, and 10 - 3.5 = 6.5.
  auto hit = world.CastRay({4, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, DestroyedThingsReadAsAbsentAndBodiesLeaveTheirCollidersBehind) {
  Tag bodyTag{"body"}, colTag{"collider"};
  BodyId b = Body({0, 0, 5}, &bodyTag, BodyType::Kinematic);
  ColliderId c = Attach(b, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), &colTag);
  world.DestroyBody(b);
  EXPECT_FALSE(world.IsValid(b));
  EXPECT_EQ(world.BodyUser(b), nullptr);
  world.SetBodyPose(b, {1, 1, 1}, Quat::Identity());  // stale handle: nothing happens
  // Destroying a body only detaches its colliders. This one stays at its world place as a static
  // collider, so the ray still hits it but reports no body, and the caller has to destroy it
  // separately.
  ASSERT_TRUE(world.IsValid(c));
  EXPECT_TRUE(world.ColliderBody(c).IsNull());
  auto hit = world.CastRay({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->colliderUser, &colTag);
  EXPECT_EQ(hit->bodyUser, nullptr);

  world.DestroyCollider(c);
  EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 1}, 20));
  ColliderId reused = StaticBox({0, 0, 5}, {0.5f, 0.5f, 0.5f}, &colTag);
  // The freed slot is used again, so the index alone cannot tell the two colliders apart. The
  // generation does, and it makes the old handle invalid without touching the new collider.
  EXPECT_EQ(reused.index, c.index);
  EXPECT_NE(reused.generation, c.generation);
  EXPECT_FALSE(world.IsValid(c));
  world.SetColliderEnabled(c, false);  // stale: must not touch the new collider
  EXPECT_TRUE(world.IsColliderEnabled(reused));
  EXPECT_EQ(world.ColliderCount(), 1);
  EXPECT_EQ(world.BodyCount(), 0);
}

TEST_F(PhysicsWorldTest, BadInputIsRejectedWithOneErrorLine) {
  struct Case {
    const char* name;
    ColliderDesc desc;
    // A piece of text that the one error line must contain, so that the input is refused for the
    // reason meant and not for some other one.
    const char* says;
  };
  auto desc = [](ShapeDesc s, int layer = 0) {
    ColliderDesc d;
    d.shape = std::move(s);
    d.layer = layer;
    return d;
  };
  // Each entry breaks one rule: three vertices allow indices 0 to 2, so 3 is past the end; two
  // indices do not make a triangle; and layers are bits of a 32-bit mask, so they run from 0 to 31
  // and 32 is refused.
  const Case cases[] = {
      {"negative radius", desc(ShapeDesc::Sphere(-1)), "radius"},
      {"flat box", desc(ShapeDesc::Box({1, 0, 1})), "half extents"},
      {"index past the vertices", desc(ShapeDesc::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3})), "index 3"},
      {"not whole triangles", desc(ShapeDesc::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1})), "three"},
      {"layer out of range", desc(ShapeDesc::Sphere(1), 32), "layer 32"},
  };
  for (const Case& c : cases) {
    // A new capture per case keeps the count of lines to that case alone.
    LogCapture log;
    EXPECT_TRUE(world.CreateCollider(c.desc).IsNull()) << c.name;
    EXPECT_EQ(log.Lines().size(), 1u) << c.name;
    EXPECT_EQ(log.Count(c.says, true), 1) << c.name;
  }
  LogCapture log;
  BodyDesc massless;
  massless.mass = 0;
  EXPECT_TRUE(world.CreateBody(massless).IsNull());
  EXPECT_EQ(log.Count("mass", true), 1);
  // Refused descriptors must leave nothing behind: the count is still zero after five failed
  // attempts in the same world.
  EXPECT_EQ(world.ColliderCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Character mover
// ---------------------------------------------------------------------------------------------

class CharacterMoverTest : public PhysicsWorldTest {
 protected:
  Tag playerTag{"player"};
  CharacterId player;

  // Feet at `feet` (the reference point), a 2 m capsule of radius 0.4.
  void AddPlayer(Vec3 feet) {
    CharacterDesc d;
    d.position = feet;
    // The capsule's centre, relative to the character's position. Half of the height 2 equals the
    // offset 1, so the capsule's bottom lies at the position itself, and position.y reads as the
    // height of the feet.
    d.center = {0, 1, 0};
    d.radius = 0.4f;
    d.height = 2;
    d.user = &playerTag;
    player = world.CreateCharacter(d);
    // A fatal gtest check needs a void function, and it leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE(world.IsValid(player));
  }

  // Walks with a constant velocity for `seconds`, one move per fixed step.
  CharacterMove Walk(Vec3 velocity, float seconds) {
    CharacterMove m;
    // Adding 0.5 before the cut rounds to the nearest count. A quotient such as 0.2 / 0.02 may
    // come out just under 10 in float, and plain truncation would then lose a step.
    int steps = int(seconds / kDt + 0.5f);
    for (int i = 0; i < steps; ++i) {
      // The argument is the displacement for one step, not a speed. Gravity is the mover's own
      // work, as a walk with zero velocity still falls. The world steps after the move, so its
      // contact reports see the capsule at its new place.
      m = world.MoveCharacter(player, velocity * kDt, kDt);
      world.Step(kDt);
    }
    return m;
  }
};

TEST_F(CharacterMoverTest, FallsUnderGravityAndLandsGrounded) {
  AddFloor();
  AddPlayer({0, 3, 0});
  CharacterMove m = world.MoveCharacter(player, {}, kDt);
  EXPECT_FALSE(m.grounded);
  EXPECT_LT(m.position.y, 3.0f);
  m = Walk({}, 1.5f);
  EXPECT_TRUE(m.grounded);
  EXPECT_TRUE(m.hits & kHitBelow);
  EXPECT_NEAR(m.position.y, 0.02f, 0.005f) << "resting the skin width above the floor";
  // The speed gathered in the fall must be cleared on landing, or it would go on growing while the
  // character stands.
  EXPECT_EQ(world.CharacterVerticalSpeed(player), 0.0f);
}

TEST_F(CharacterMoverTest, IsBlockedByAWallAndSlidesAlongIt) {
  AddFloor();
  Tag wallTag{"wall"};
  StaticBox({0, 1.5f, 3}, {10, 1.5f, 0.5f}, &wallTag);  // face at z = 2.5
  AddPlayer({0, 0, 0});
  // The player is placed with its feet exactly on the floor. This short walk lets it settle at the
  // skin width above it before anything is measured.
  Walk({}, 0.2f);

  CharacterMove m = Walk({0, 0, 3}, 2);
  EXPECT_TRUE(m.hits & kHitSides);
  // Unhindered it would go 6 m, so it has time to reach the wall. Its centre stops at 2.5 - 0.4 -
  // 0.02 = 2.08.
  EXPECT_NEAR(m.position.z, 2.5f - 0.4f - 0.02f, 0.005f) << "stops the skin width before the wall";
  EXPECT_TRUE(m.grounded);

  // Walking diagonally into the wall keeps the sideways part.
  float x0 = m.position.x;
  m = Walk({2, 0, 2}, 1);
  EXPECT_NEAR(m.position.x - x0, 2.0f, 0.1f);
  EXPECT_LE(m.position.z, 2.5f - 0.4f);
}

TEST_F(CharacterMoverTest, ClimbsLedgesUpToTheStepHeightOnly) {
  struct Case {
    float ledge;       // m
    float stepOffset;  // m
    bool climbs;
  };
  // The height is compared with the step offset, and an equal one, 0.3 and 0.3, still counts as
  // climbable. The last entry has no ledge at all and shows that a step offset of zero does not
  // hinder walking on the flat.
  const Case cases[] = {{0.1f, 0.3f, true},  {0.3f, 0.3f, true},   {0.4f, 0.3f, false},
                        {1.0f, 0.3f, false}, {0.1f, 0.05f, false}, {0.0f, 0.0f, true}};
  for (const Case& c : cases) {
    PhysicsWorld w;
    ColliderDesc floorDesc;
    floorDesc.shape = ShapeDesc::Box({20, 0.5f, 20});
    floorDesc.position = {0, -0.5f, 0};
    w.CreateCollider(floorDesc);
    ColliderDesc ledge;
    ledge.shape = ShapeDesc::Box({5, c.ledge / 2, 3});
    ledge.position = {0, c.ledge / 2, 5};  // front face at z = 2
    // A ledge of height 0 would be a box with a zero half extent, which CreateCollider refuses, so
    // it is left out.
    if (c.ledge > 0) w.CreateCollider(ledge);
    CharacterDesc d;
    d.center = {0, 1, 0};
    d.radius = 0.4f;
    d.stepOffset = c.stepOffset;
    CharacterId ch = w.CreateCharacter(d);
    CharacterMove m;
    // 150 moves of 0.04 m are 6 m, enough to pass the ledge's front at z = 2 and still end on it,
    // as it reaches to z = 8.
    for (int i = 0; i < 150; ++i) {
      m = w.MoveCharacter(ch, {0, 0, 2 * kDt}, kDt);
      w.Step(kDt);
    }
    // The capsule keeps the skin width (0.02 m) above the ground and in front of walls.
    if (c.climbs) {
      EXPECT_GT(m.position.z, 4.0f) << c.ledge;
      EXPECT_NEAR(m.position.y, c.ledge + 0.02f, 0.005f) << c.ledge;
      EXPECT_TRUE(m.grounded) << c.ledge;
    } else {
      // Stopped where the rounded bottom (or the side) of the capsule meets the ledge's edge.
      float drop = 0.4f + 0.02f - c.ledge;
      // `drop` is how far the edge lies below the centre of the capsule's lower sphere, which sits
      // at 0.42; the reach follows by Pythagoras. For a ledge of 0.1, drop = 0.32 and reach =
      // 0.24, so it stops at 2 - 0.24 - 0.02 = 1.74. A ledge of 1.0 gives a negative drop and
      // meets the straight side at the full radius.
      float reach = drop > 0 ? std::sqrt(0.4f * 0.4f - drop * drop) : 0.4f;
      EXPECT_NEAR(m.position.z, 2.0f - reach - 0.02f, 0.01f) << c.ledge;
      EXPECT_NEAR(m.position.y, 0.02f, 0.005f) << c.ledge;
      EXPECT_TRUE(m.grounded) << c.ledge;
      EXPECT_TRUE(m.hits & kHitSides) << c.ledge;
    }
  }
}

TEST_F(CharacterMoverTest, WalksUpAGentleRampButNotASteepOne) {
  AddFloor();
  // Two ramps rising along +Z from z = 2, each a rotated box whose top face starts at the floor.
  auto ramp = [&](float x, float degrees) {
    float halfLen = 4, halfThick = 0.25f;
    Quat q = Quat::FromAxisAngle(-degrees, Vec3::Right());  // front end down, far end up
    Vec3 up = q * Vec3::Up(), fwd = q * Vec3::Forward();
    // Places the box by the front edge of its top face, which should lie at (x, 0, 2): from there
    // half a length along the slope and half a thickness down along the box's own up axis is its
    // centre.
    Vec3 center = Vec3{x, 0, 2} + fwd * halfLen - up * halfThick;
    ColliderDesc d;
    d.shape = ShapeDesc::Box({1.5f, halfThick, halfLen});
    d.position = center;
    d.rotation = q;
    world.CreateCollider(d);
  };
  ramp(-4, 20);
  ramp(4, 60);

  AddPlayer({-4, 0, 0});
  CharacterMove m = Walk({0, 0, 2}, 3);
  // Height of the slope's surface under the centre, about 1.09 m at z = 5. The round bottom
  // touches the slope ahead of its lowest point, which lifts the feet by 0.4 x (1 / cos 20° - 1) =
  // 0.026 m plus the skin width; the tolerance takes that in.
  float rise = (m.position.z - 2) * std::tan(20 * kDegToRad);
  EXPECT_GT(m.position.z, 5.0f);
  EXPECT_NEAR(m.position.y, rise, 0.1f) << "feet on the slope";
  EXPECT_TRUE(m.grounded);

  world.SetCharacterPosition(player, {4, 0, 0});
  Walk({}, 0.2f);
  m = Walk({0, 0, 2}, 3);
  EXPECT_LT(m.position.y, 0.35f) << "a 60 degree slope is a wall";
  EXPECT_LT(m.position.z, 3.0f);
}

TEST_F(CharacterMoverTest, WalksDownStairsWithoutLeavingTheGround) {
  AddFloor();
  // A 1 m platform with stairs of 0.2 m going down towards +Z.
  for (int i = 0; i < 5; ++i) {
    // The tops are 1.0, 0.8, 0.6, 0.4 and 0.2 m. Each box is 0.5 m deep and stands on the floor,
    // so the steps join without gaps and the last ends at z = 2.25.
    float top = 1.0f - 0.2f * i;
    ColliderDesc d;
    d.shape = ShapeDesc::Box({2, top / 2, 0.25f});
    d.position = {0, top / 2, 0.5f * i};
    world.CreateCollider(d);
  }
  AddPlayer({0, 1.05f, 0});
  Walk({}, 0.3f);
  int airborne = 0;
  for (int i = 0; i < 100; ++i) {
    CharacterMove m = world.MoveCharacter(player, {0, 0, 1.5f * kDt}, kDt);
    world.Step(kDt);
    // At each edge the floor drops 0.2 m under the mover. It must be brought down within the same
    // move, since a single move ending in the air counts here.
    if (!m.grounded) ++airborne;
  }
  EXPECT_EQ(airborne, 0);
  EXPECT_NEAR(world.CharacterPosition(player).y, 0.02f, 0.005f);
  EXPECT_GT(world.CharacterPosition(player).z, 2.5f);
}

TEST_F(CharacterMoverTest, HeightChangeKeepsTheFeetAndLetsTheCapsuleUnderABeam) {
  AddFloor();
  Tag beamTag{"beam"};
  StaticBox({0, 1.3f + 0.25f, 3}, {5, 0.25f, 0.25f}, &beamTag);  // underside at 1.3 m
  AddPlayer({0, 0, 0});
  Walk({}, 0.2f);

  CharacterMove m = Walk({0, 0, 2}, 2);
  EXPECT_LT(m.position.z, 3 - 0.25f - 0.4f + 0.01f) << "standing, the beam blocks the head";

  world.SetCharacterPosition(player, {0, 0, 0});
  Walk({}, 0.2f);
  // The feet are position plus centre minus half the height. They are worked out this way because
  // a height change moves the centre, and this sum must stay the same.
  Vec3 feetBefore = world.CharacterPosition(player) + world.CharacterCenter(player) -
                    Vec3{0, world.CharacterHeight(player) / 2, 0};
  world.SetCharacterHeight(player, 1.0f);
  EXPECT_EQ(world.CharacterHeight(player), 1.0f);
  Vec3 feetAfter = world.CharacterPosition(player) + world.CharacterCenter(player) - Vec3{0, 0.5f, 0};
  EXPECT_NEAR(feetAfter.y, feetBefore.y, 1e-5f);
  // The position stays put and the centre comes down to half the new height, 0.5, so the capsule
  // shrinks from the top.
  EXPECT_NEAR(world.CharacterCenter(player).y, 0.5f, 1e-5f);
  // The capsule in the world shrank too: a ray at 1.5 m passes over it.
  EXPECT_FALSE(world.CastRay({0, 1.5f, -3}, {0, 0, 1}, 3));
  EXPECT_TRUE(world.CastRay({0, 0.5f, -3}, {0, 0, 1}, 3));

  m = Walk({0, 0, 2}, 3);
  EXPECT_GT(m.position.z, 4.5f) << "crouched, it passes under";
  EXPECT_TRUE(m.grounded);
  world.SetCharacterHeight(player, 1.5f);
  EXPECT_NEAR(world.CharacterCenter(player).y, 0.75f, 1e-5f);
}

TEST_F(CharacterMoverTest, IsAColliderForTriggersAndRaysAndStopsWhenDisabled) {
  AddFloor();
  Tag volumeTag{"ladder volume"};
  StaticBox({0, 1, 4}, {1, 1, 1}, &volumeTag, 0, true);
  AddPlayer({0, 0, 0});
  ColliderId capsule = world.CharacterCollider(player);

  auto hit = world.CastRay({0, 1, -5}, {0, 0, 1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, capsule);
  EXPECT_EQ(hit->colliderUser, &playerTag);
  EXPECT_EQ(hit->bodyUser, nullptr) << "a mover's capsule has no body: the hit object is its own";

  std::vector<ContactEvent> events;
  for (int i = 0; i < 150; ++i) {  // 6 m: in at z = 2.6, out past z = 5.4
    world.MoveCharacter(player, {0, 0, 2 * kDt}, kDt);
    world.Step(kDt);
    events.insert(events.end(), world.Contacts().begin(), world.Contacts().end());
  }
  EXPECT_EQ(Count(events, ContactType::TriggerEnter, &playerTag), 1);
  EXPECT_EQ(Count(events, ContactType::TriggerExit, &playerTag), 1) << "walked through and out";
  // The walker touches the floor all along, yet no collision is reported, as neither side is a
  // dynamic body.
  EXPECT_EQ(Count(events, ContactType::CollisionEnter, &playerTag), 0) << "static floor and a kinematic mover";

  world.SetColliderEnabled(capsule, false);
  Vec3 before = world.CharacterPosition(player);
  CharacterMove m = world.MoveCharacter(player, {0, 0, 1}, kDt);
  // A move asked of a mover whose capsule is switched off returns the old position unchanged, with
  // neither the 1 m push nor gravity applied.
  EXPECT_EQ(m.position, before);
  EXPECT_FALSE(world.CastRay({before.x, 1, before.z - 5}, {0, 0, 1}, 10, kAllLayers, TriggerQuery::Ignore));
}

TEST_F(CharacterMoverTest, ASleepingItemsVolumeKeepsTheFloorAndStillSeesTheWalkerComeAndGo) {
  // A lying item: a small box body with a pick-up volume around it, as the game's items have.
  AddFloor();
  Tag itemTag{"item"}, itemVolume{"item volume"};
  BodyId item = Body({0, 0.5f, 3}, &itemTag);
  Attach(item, ShapeDesc::Box({0.1f, 0.1f, 0.1f}), &itemTag);
  // The volume reaches 0.3 m below the centre and the solid box only 0.1 m, so on the lying item
  // it dips 0.2 m into the floor and keeps a pair with it.
  Attach(item, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), &itemVolume, {}, true);
  std::vector<ContactEvent> settle = Run(300);
  ASSERT_TRUE(world.IsBodySleeping(item));
  EXPECT_EQ(Count(settle, ContactType::TriggerEnter, &itemVolume), 1) << "the volume met the floor once";

  // Asleep for a long while: the volume's pair with the floor neither ends nor starts again.
  std::vector<ContactEvent> asleep = Run(300);
  EXPECT_EQ(Count(asleep, ContactType::TriggerExit, &itemVolume), 0);
  EXPECT_EQ(Count(asleep, ContactType::TriggerEnter, &itemVolume), 0);
  EXPECT_TRUE(world.IsBodySleeping(item));

  // The walker passes through the sleeping item's volume: in once, out once, item unmoved.
  AddPlayer({0.6f, 0, 0});
  std::vector<ContactEvent> walk;
  // The capsule spans x = 0.2 to 1.0. It cuts 0.1 m into the volume, which ends at 0.3, and misses
  // the solid box, which ends at 0.1, so the item is not pushed.
  for (int i = 0; i < 150; ++i) {  // 6 m north past the item
    world.MoveCharacter(player, {0, 0, 2 * kDt}, kDt);
    world.Step(kDt);
    walk.insert(walk.end(), world.Contacts().begin(), world.Contacts().end());
  }
  // Asks for the volume and the player as the two sides. Count would take one tag only and could
  // not tell this pair from the volume's pair with the floor.
  auto withPlayer = [&](ContactType type) {
    return int(std::count_if(walk.begin(), walk.end(), [&](const ContactEvent& e) {
      return e.type == type && ((e.userA == &itemVolume && e.userB == &playerTag) || (e.userB == &itemVolume && e.userA == &playerTag));
    }));
  };
  EXPECT_EQ(withPlayer(ContactType::TriggerEnter), 1);
  EXPECT_EQ(withPlayer(ContactType::TriggerExit), 1);
  EXPECT_EQ(Count(walk, ContactType::TriggerExit, &floorTag), 0) << "the floor pair held throughout";

  // Woken and lifted clear of the floor, the volume leaves it; put back down, it meets it again.
  world.SetBodyPose(item, {0, 2, 3}, Quat::Identity());
  std::vector<ContactEvent> lifted = Run(2);
  EXPECT_EQ(Count(lifted, ContactType::TriggerExit, &floorTag), 1);
  std::vector<ContactEvent> landed = Run(120);
  EXPECT_EQ(Count(landed, ContactType::TriggerEnter, &floorTag), 1);
}

TEST_F(CharacterMoverTest, IsPushedOutOfABodyThatMovedIntoIt) {
  AddFloor();
  AddPlayer({0, 0, 0});
  Walk({}, 0.2f);
  Tag doorTag{"door"};
  BodyId door = Body({0, 1, 0.5f}, &doorTag, BodyType::Kinematic);
  Attach(door, ShapeDesc::Box({1, 1, 0.2f}), &doorTag);  // overlaps the capsule's front by 0.1 m
  // A zero displacement is enough: the overlap is resolved within one move. The door's near face
  // is at 0.5 - 0.2 = 0.3, so the centre has to go back to about -0.1, sideways and not upwards.
  CharacterMove m = world.MoveCharacter(player, {}, kDt);
  EXPECT_LE(m.position.z, 0.5f - 0.2f - 0.4f + 0.005f);
  EXPECT_NEAR(m.position.y, 0.02f, 0.005f);
}

// A mover standing still is not swept again while nothing changes; each kind of change brings
// the sweeps back, so it answers as a full move would.
TEST_F(CharacterMoverTest, StandingStillItFollowsEveryChangeUnderItsFeet) {
  struct Case {
    const char* change;
    // A plain function pointer, so the lambdas capture nothing. The floor and the player are made
    // anew in each pass and are therefore handed in as arguments.
    void (*apply)(PhysicsWorld&, ColliderId floor, CharacterId player);
    float feetAfter;  // y after a second more of standing
    bool grounded;
  };
  // The heights are the floor's new top plus the skin width: -0.7 + 0.5 + 0.02 = -0.18 and -0.4 +
  // 0.5 + 0.02 = 0.12. With no ground, a second of falling is about 4.9 m, past the limit of -4.
  // In the last entry x = 30 is beyond the floor, which ends at 20.
  const Case cases[] = {
      {"the floor goes", [](PhysicsWorld& w, ColliderId f, CharacterId) { w.DestroyCollider(f); }, -4.0f, false},
      {"the floor is switched off", [](PhysicsWorld& w, ColliderId f, CharacterId) { w.SetColliderEnabled(f, false, false); }, -4.0f, false},
      {"the floor drops 0.2 m", [](PhysicsWorld& w, ColliderId f, CharacterId) { w.SetColliderPose(f, {0, -0.7f, 0}, Quat::Identity()); }, -0.18f, true},
      {"the floor rises 0.1 m", [](PhysicsWorld& w, ColliderId f, CharacterId) { w.SetColliderPose(f, {0, -0.4f, 0}, Quat::Identity()); }, 0.12f, true},
      {"it is put on a ledge", [](PhysicsWorld& w, ColliderId, CharacterId p) { w.SetCharacterPosition(p, {30, 0.02f, 0}); }, -4.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // The cases share one world, so the floor and the player of the last pass are removed first;
    // two floors would hold up the player whose floor is taken away.
    if (world.IsValid(floor)) world.DestroyCollider(floor);
    if (world.IsValid(player)) world.DestroyCharacter(player);
    AddFloor();
    AddPlayer({0, 0.5f, 0});
    CharacterMove m = Walk({}, 1);
    ASSERT_TRUE(m.grounded);
    ASSERT_NEAR(m.position.y, 0.02f, 0.005f);
    CharacterMove again = Walk({}, 1);
    // Exact equality is meant: a further second of standing must not let the position creep, and
    // must still give the same hit flags.
    EXPECT_EQ(again.position, m.position);
    EXPECT_EQ(again.hits, m.hits);
    c.apply(world, floor, player);
    m = Walk({}, 1);
    if (c.grounded) {
      EXPECT_NEAR(m.position.y, c.feetAfter, 0.01f);
    } else {
      EXPECT_LT(m.position.y, c.feetAfter);
    }
    EXPECT_EQ(m.grounded, c.grounded);
  }
}

// Things moved near a mover standing still reach it; the mover then answers as a full move would.
TEST_F(CharacterMoverTest, StandingStillItIsPushedByAWallMovedIntoItAndRidesDownAPlatform) {
  AddFloor();
  Tag wallTag{"wall"}, platformTag{"platform"};
  ColliderId wall = StaticBox({0, 1, 20}, {1, 1, 0.2f}, &wallTag);  // far off
  AddPlayer({0, 0, 0});
  Walk({}, 1);
  world.SetColliderPose(wall, {0, 1, 0.5f}, Quat::Identity());  // its face 0.1 m into the capsule
  CharacterMove m = Walk({}, 0.2f);
  EXPECT_LE(m.position.z, 0.5f - 0.2f - 0.4f + 0.005f) << "pushed out of the wall";
  EXPECT_TRUE(m.grounded);

  BodyId platform = Body({5, 1, 0}, &platformTag, BodyType::Kinematic);
  Attach(platform, ShapeDesc::Box({1, 0.1f, 1}), &platformTag);  // top at y = 1.1
  // Put at the platform's top, 1.1, plus the skin width, so the mover is at its resting height
  // from the start.
  world.SetCharacterPosition(player, {5, 1.12f, 0});
  m = Walk({}, 1);
  ASSERT_TRUE(m.grounded);
  ASSERT_NEAR(m.position.y, 1.12f, 0.005f);
  for (int i = 1; i <= 10; ++i) {  // lowered 1 cm a step: the mover keeps its feet on it
    world.SetBodyPose(platform, {5, 1 - 0.01f * float(i), 0}, Quat::Identity(), false);
    // The platform is moved first, then the mover, then the world. The mover must therefore find
    // the platform's new place before any step has run. After ten times 1 cm its feet are at 1.0 +
    // 0.02.
    m = world.MoveCharacter(player, {}, kDt);
    world.Step(kDt);
  }
  EXPECT_TRUE(m.grounded);
  EXPECT_NEAR(m.position.y, 1.02f, 0.005f);
}

// A trigger riding on a body that has gone to sleep sleeps with it, and still sees a mover that
// walks into it and out again, once each.
TEST_F(CharacterMoverTest, ATriggerOnASleepingBodyStillSeesAMoverComeAndGo) {
  AddFloor();
  Tag boxTag{"box"}, zoneTag{"pick-up zone"};
  // The box starts at x = 0.9 and the capsule ends at 0.4, so they never touch. The zone starts at
  // x = 0.2 and lies across the way, from z = 3 to 5.
  BodyId box = Body({1.2f, 0.3f, 4}, &boxTag);  // beside the mover's way, its zone across it
  Attach(box, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), &boxTag);
  Attach(box, ShapeDesc::Box({1, 1, 1}), &zoneTag, {}, true);  // reaches into the floor
  AddPlayer({0, 0, 0});
  std::vector<ContactEvent> events;
  // The mover stands still at z = 0, away from the zone, while the box settles and falls asleep;
  // the events of this part belong to the zone and the floor.
  for (int i = 0; i < 200; ++i) {
    world.MoveCharacter(player, {}, kDt);
    world.Step(kDt);
    events.insert(events.end(), world.Contacts().begin(), world.Contacts().end());
  }
  ASSERT_TRUE(world.IsBodySleeping(box));
  EXPECT_EQ(Count(events, ContactType::TriggerEnter, &zoneTag), 1) << "the zone in the floor, once";
  EXPECT_EQ(Count(events, ContactType::TriggerExit, &zoneTag), 0);
  events.clear();
  for (int i = 0; i < 200; ++i) {  // 8 m north: in near z = 2.6, out past z = 5.4
    world.MoveCharacter(player, {0, 0, 2 * kDt}, kDt);
    world.Step(kDt);
    events.insert(events.end(), world.Contacts().begin(), world.Contacts().end());
  }
  EXPECT_TRUE(world.IsBodySleeping(box)) << "a mover walking through a trigger does not wake the box";
  EXPECT_EQ(Count(events, ContactType::TriggerEnter, &playerTag), 1);
  EXPECT_EQ(Count(events, ContactType::TriggerExit, &playerTag), 1);
  EXPECT_EQ(Count(events, ContactType::TriggerExit, &floorTag), 0) << "the zone still reaches into the floor";
  // Woken and lifted clear of the floor, the zone leaves it.
  world.SetBodyPose(box, {0, 5, -6}, Quat::Identity(), true);
  // Read over three steps only: the zone's lower side is at 5 - 1 = 4 m and cannot fall back to
  // the floor in that time, so just the exit is expected.
  events = Run(3);
  EXPECT_EQ(Count(events, ContactType::TriggerExit, &floorTag), 1);
}

}  // namespace
}  // namespace dh::phys
