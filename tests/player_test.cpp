// The player: the interaction ray and its announcements, the interact key, crouching with the
// camera drop, the body's buttons and the return to the start of a new day.
#include <gtest/gtest.h>

#include "Scripts/Interactable.h"
#include "Scripts/UIManager.h"
#include "platform/Clock.h"
#include "support/CoreFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

// Counts what the player does to it.
class Probe : public Interactable {
 public:
  int announced = 0;
  int used = 0;
  // Despite its name this is a notification and returns nothing; the player calls it when its ray
  // comes to rest on the target.
  void CanInteract() override { ++announced; }
  void Interact() override { ++used; }
};

GameManager* GM() { return GameManager::Instance(); }
Probe* ProbeOf(const std::string& path) { return Obj(path)->Get<Probe>(); }

// Builds one scene object, a 0.3 m box with a Probe, without a trailing comma; callers join
// several with ",". The name "Probe" loads only once the fixture has registered the type.
std::string ProbeJson(const std::string& name, Vec3 pos) {
  return R"({"name": ")" + name + R"(", "layer": 8, "position": )" + Vec(pos) +
         R"(, "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "Probe"}]})";
}
// By default the same box as a probe's, so a wall differs only in its layer and in having nothing
// to interact with. It still stops the ray.
std::string WallJson(const std::string& name, Vec3 pos, Vec3 size = {0.3f, 0.3f, 0.3f}) {
  return R"({"name": ")" + name + R"(", "layer": 9, "position": )" + Vec(pos) +
         R"(, "components": [{"type": "BoxCollider", "size": )" + Vec(size) + "}]}";
}

// A test fills s.extra and, if needed, s.playerFields first and then calls Load, which builds the
// scene from them.
struct PlayerTest : ::testing::Test {
  static void SetUpTestSuite() {
    // gtest can run the suite's set-up more than once in a process, for example when repeating
    // tests, and the static flag keeps the type from being registered twice.
    static bool registered = false;
    if (!registered) Registry::Register<Probe, Interactable>("Probe");
    registered = true;
  }
  Sim sim;
  CoreScene s;
  void Load() { ASSERT_TRUE(s.Load(sim)) << sim.lastError(); }
  // Turning alone changes no result: the ray is cast in the physics steps, so time has to pass. At
  // 0.02 s a step, the default 0.1 s covers about five.
  void Look(const std::string& path, float seconds = 0.1f) {
    Face(Obj(path)->transform()->position());
    sim.RunFor(seconds);
  }
  // The frame lets the player read the key, so its effect can be checked as soon as this returns.
  void Press(int key) {
    sim.PressKey(key);
    sim.Frame();
  }
};

// ---- the ray ----

TEST_F(PlayerTest, ATargetIsAnnouncedOncePerLook) {
  // A and B lie 0.8 m apart at the same height and depth with nothing between them, so the look
  // can pass from one to the other directly.
  s.extra = ProbeJson("A", {-0.4f, 1.4f, 1.2f}) + "," + ProbeJson("B", {0.4f, 1.4f, 1.2f}) + "," +
            WallJson("Wall", {1.5f, 1.4f, 1.2f});
  Load();
  Probe* a = ProbeOf("A");
  Probe* b = ProbeOf("B");
  Look("A", 0.5f);
  EXPECT_EQ(a->announced, 1) << "once, however many steps the ray rests on it";
  EXPECT_TRUE(ThePlayer()->CanInteract);
  EXPECT_EQ(ThePlayer()->CurrentInteractableInsight.get(), a);

  // Only turns, without running time, so that exactly one step sees the new direction and no step
  // in between finds nothing.
  Face(Obj("B")->transform()->position());
  sim.engine().Frame(0.02f);  // one physics step
  EXPECT_EQ(b->announced, 1) << "straight from A to B announces B at once";
  Look("A");
  EXPECT_EQ(a->announced, 2) << "and coming back announces A again";

  // Switched on by hand, so that finding it hidden afterwards shows that the player hid it.
  GM()->InteractionImage->SetActivated(true);
  Look("Wall");
  EXPECT_FALSE(ThePlayer()->CanInteract);
  EXPECT_FALSE(Shown("Canvas/HUD/InteractionImage")) << "hidden when the ray finds no interactable";
  EXPECT_EQ(ThePlayer()->CurrentInteractableInsight.get(), a) << "the last target is kept";
  // CurrentInteractableInsight still holds A at this point, yet A must be announced again. Whether
  // a look is new can therefore not be decided from that reference alone.
  Look("A");
  EXPECT_EQ(a->announced, 3) << "after a wall in between, announced again";
  ThePlayer()->CameraControl->Get<CameraController>()->SetLookAngles(-60, 180);  // the sky
  sim.RunFor(0.1f);
  EXPECT_FALSE(ThePlayer()->CanInteract);
  Look("A");
  // A's four announcements are the first look, the return from B, the return from the wall and the
  // return from the empty sky.
  EXPECT_EQ(a->announced, 4);
  EXPECT_EQ(b->announced, 1);
}

TEST_F(PlayerTest, TheNearestHitHidesInteractablesBehindItAndTheRayHasItsLength) {
  s.extra = ProbeJson("Behind", {0, 1.4f, 1.6f}) + "," + WallJson("Screen", {0, 1.4f, 1.0f}, {1, 1, 0.05f}) + "," +
            ProbeJson("Far", {-3, 1.4f, 0}) + "," + ProbeJson("Near", {3, 1.4f, 1.0f});
  // Starts with a comma because the text is added after other fields of the player's JSON.
  s.playerFields = R"(, "RayLength": 3.5)";
  Load();
  Look("Behind", 0.3f);
  // The 1 m square screen stands at z 1.0, in front of the probe at z 1.6. The ray ends at its
  // nearest hit, whatever that is, and doesn't look past a wall for a target.
  EXPECT_EQ(ProbeOf("Behind")->announced, 0);
  EXPECT_FALSE(ThePlayer()->CanInteract);
  Look("Near", 0.3f);  // 3.16 m away: within 3.5
  EXPECT_EQ(ProbeOf("Near")->announced, 1);
  s.playerFields.clear();
  // Changed on the running player, so the length has to be read at each cast and not just at the
  // start. Even the near face of the far box, 0.15 m closer than its centre, is out of reach.
  ThePlayer()->RayLength = 2;  // the default
  Look("Far", 0.3f);  // 3 m away: beyond 2
  EXPECT_EQ(ProbeOf("Far")->announced, 0);
}

TEST_F(PlayerTest, ATargetIsTheObjectOfTheBodyTheHitColliderBelongsTo) {
  // Three ways to split body, collider and Probe between parent and child. The children have no
  // position of their own, so looking at the parent hits the child's box. The hit object is the
  // body's if the collider has one, otherwise the collider's own, and the Probe is looked for
  // there and not on its parents or children.
  s.extra = R"(
    {"name": "Chest", "position": [-0.4, 1.4, 1.2], "components": [{"type": "PhysicsBody", "kinematic": true}, {"type": "Probe"}],
     "children": [{"name": "Lid", "layer": 8, "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]}]},
    {"name": "Cart", "position": [0.4, 1.4, 1.2], "components": [{"type": "PhysicsBody", "kinematic": true}],
     "children": [{"name": "Knob", "layer": 8, "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "Probe"}]}]},
    {"name": "Shelf", "position": [0, 1.4, -1.2], "components": [{"type": "Probe"}],
     "children": [{"name": "Board", "layer": 8, "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]}]})";
  Load();
  Look("Chest", 0.2f);
  EXPECT_EQ(ProbeOf("Chest")->announced, 1) << "the component on the body's object is found";
  Look("Cart", 0.2f);
  EXPECT_EQ(ProbeOf("Cart/Knob")->announced, 0) << "a component on the collider's object under a body is not";
  EXPECT_FALSE(ThePlayer()->CanInteract);
  Look("Shelf", 0.2f);
  EXPECT_EQ(ProbeOf("Shelf")->announced, 0) << "without a body the collider's own object is the hit object";
}

// The scene has no probe, so no target can be found in either round of the loop.
TEST_F(PlayerTest, WithNothingTargetedTheMessageLineShowsOnlyWhileTheStartEngineButtonDoes) {
  s.extra = WallJson("Wall", {0, 1.4f, 1.2f});
  Load();
  for (bool engineButton : {false, true}) {
    GM()->StartEngineBtn->SetActivated(engineButton);
    GM()->ShowDescriptiontext("The engine won't start");
    // Has to be checked before time runs, since the next physics step is what hides the line again
    // when the button is off.
    EXPECT_TRUE(Shown("Canvas/HUD/DescriptionText"));
    sim.engine().Frame(0.02f);
    EXPECT_EQ(Shown("Canvas/HUD/DescriptionText"), engineButton) << "start-engine button shown: " << engineButton;
    sim.RunFor(1);
    EXPECT_EQ(Shown("Canvas/HUD/DescriptionText"), engineButton);
  }
}

// ---- the interact key ----

TEST_F(PlayerTest, ETheInteractButtonActsOnTheTargetOnly) {
  s.extra = ProbeJson("A", {0, 1.4f, 1.2f}) + "," + WallJson("Wall", {1.5f, 1.4f, 1.2f});
  Load();
  Probe* a = ProbeOf("A");
  Look("Wall");
  EXPECT_FALSE(Shown("Canvas/TouchControls/InteractBtn"));
  Press(Keys::E);
  EXPECT_EQ(a->used, 0);
  Look("A");
  EXPECT_TRUE(Shown("Canvas/TouchControls/InteractBtn"));
  // The click only emits the key; like a key press it needs the following frame to take effect.
  UI::Click(Obj("Canvas/TouchControls/InteractBtn"));  // the on-screen button emits E
  sim.Frame();
  EXPECT_EQ(a->used, 1);
  Press(Keys::E);
  EXPECT_EQ(a->used, 2);
  Look("Wall");
  EXPECT_FALSE(Shown("Canvas/TouchControls/InteractBtn"));
  Press(Keys::E);
  EXPECT_EQ(a->used, 2) << "the kept target is not used once the ray has left it";
}

TEST_F(PlayerTest, WhileTimeStandsStillEActsOnlyOnATargetThatIsStillActiveAndEnabled) {
  s.extra = ProbeJson("A", {-0.4f, 1.4f, 1.2f}) + "," + ProbeJson("B", {0.4f, 1.4f, 1.2f});
  Load();
  Probe* a = ProbeOf("A");
  Probe* b = ProbeOf("B");
  Look("A");
  // With time stopped there are no physics steps, so the ray's last result stays as it is and the
  // player has to check the target's state when the key is pressed.
  Clock::SetScale(0);
  Press(Keys::E);
  EXPECT_EQ(a->used, 1) << "keys act while paused, on the last ray result";
  Obj("A")->SetActivated(false);
  Press(Keys::E);
  EXPECT_EQ(a->used, 1) << "switched off since the last physics step";
  // Time must run for the ray to move on to B, and is stopped again once B is the target.
  Clock::SetScale(1);
  Look("B");
  Clock::SetScale(0);
  b->set_enabled(false);
  Press(Keys::E);
  EXPECT_EQ(b->used, 0) << "a disabled component is not used either";
  b->set_enabled(true);
  // Enabling it again is enough: the ray result from before the pause still counts, without a new
  // cast.
  Press(Keys::E);
  EXPECT_EQ(b->used, 1);
  // B is gone after this frame, while the last ray result still dates from when it was there. The
  // key press that follows has to cope with a target that no longer exists. The pointer b must not
  // be read from here on.
  RemoveAtFrameEnd(Obj("B"));
  sim.Frame();
  Press(Keys::E);
  Clock::SetScale(1);
  sim.RunFor(0.1f);
  EXPECT_FALSE(ThePlayer()->CanInteract);
}

// ---- crouching ----

TEST_F(PlayerTest, CrouchingLowersTheCapsuleAndCameraSwitchesTheIconAndLocksForTwoTenths) {
  Load();
  Player* p = ThePlayer();
  // Two separate empty sprites, as the icon is checked by which object it holds and not by its
  // picture.
  p->StandingSprite = std::make_shared<Sprite>();
  p->CrouchingSprite = std::make_shared<Sprite>();
  PictureSwitcher* icon = Obj("Canvas/TouchControls/CrouchBtn/Icon")->Get<PictureSwitcher>();
  Transform* cam = p->CameraControl.get();
  ASSERT_TRUE(cam);
  // Lets the player settle on the floor before the height of the feet is noted.
  sim.RunFor(0.5f);
  Vec3 feet = p->transform()->position();

  Press(Keys::C);
  EXPECT_TRUE(p->IsCrouching);
  EXPECT_TRUE(p->Isinvoking);
  EXPECT_FLOAT_EQ(p->mover->height, 1);
  EXPECT_EQ(icon->neutral, p->CrouchingSprite);
  // One frame at 1/60 s with a speed of 2 gives a factor of 2/60, so of the 0.5 m drop the camera
  // has covered about 0.0167 m.
  EXPECT_NEAR(cam->localPosition().y, -0.5f * (2.0f / 60), 1e-5f) << "lerp factor LerpSpeed x frame time";

  // This and the two key frames add up to less than 0.2 s, so the lock still holds; the 0.15 s
  // after that takes it past the end.
  sim.RunFor(0.1f);
  Press(Keys::C);
  EXPECT_TRUE(p->IsCrouching) << "a second press within 0.2 s is ignored";
  sim.RunFor(0.15f);
  EXPECT_FALSE(p->Isinvoking);

  // Each frame leaves 58/60 of the remaining way. After 180 frames about 0.2 % of the 0.5 m is
  // left, roughly 1 mm and well within the tolerance.
  sim.RunFor(3);
  EXPECT_NEAR(cam->localPosition().y, -0.5f, 0.01f);
  EXPECT_NEAR(p->transform()->position().y, feet.y, 0.02f) << "the feet stay on the floor";

  Press(Keys::C);
  EXPECT_FALSE(p->IsCrouching);
  EXPECT_FLOAT_EQ(p->mover->height, 1.5f);
  EXPECT_EQ(icon->neutral, p->StandingSprite);
  // Paused right after standing up, with the camera still near its low point and the lock just
  // set, so both would visibly change if they ran on real time.
  Clock::SetScale(0);
  float y = cam->localPosition().y;
  sim.Frames(30);
  EXPECT_FLOAT_EQ(cam->localPosition().y, y) << "the camera stands still while paused";
  Press(Keys::C);
  EXPECT_FALSE(p->IsCrouching) << "the lock waits on game time";
  Clock::SetScale(1);
  sim.RunFor(3);
  // The press made during the pause was dropped, not kept for later: the camera goes all the way
  // up.
  EXPECT_NEAR(cam->localPosition().y, 0, 0.01f);
}

TEST_F(PlayerTest, ACrouchingPlayerStaysUnderALowBeam) {
  // A beam 1.2 m above the floor: standing the ray from the eye is above it, crouched below.
  s.extra = ProbeJson("Low", {0, 0.9f, 1.2f});
  Load();
  Player* p = ThePlayer();
  // The probe's box reaches from 0.75 to 1.05 m (0.9 plus and minus 0.15). A level ray from the
  // standing eye at about 1.4 m passes above it; 0.5 m lower it meets the middle.
  p->CameraControl->Get<CameraController>()->SetLookAngles(0, 0);
  sim.RunFor(0.2f);
  EXPECT_FALSE(p->CanInteract) << "standing, the level ray passes over it";
  Press(Keys::C);
  sim.RunFor(3);
  EXPECT_TRUE(p->CanInteract) << "crouched, the camera point has dropped 0.5 m";
}

// ---- the body ----

TEST_F(PlayerTest, HidingTheBodyHidesItsButtonsAndShowingItBringsTheJoystickBack) {
  s.extra = ProbeJson("A", {0, 1.4f, 1.2f});
  Load();
  Look("A");
  EXPECT_TRUE(Shown("Canvas/TouchControls/InteractBtn"));
  EXPECT_TRUE(Shown("Canvas/TouchControls/JoystickBtn"));
  Obj("Spawn/Player")->SetActivated(false);
  // No frame runs in between: the buttons have to go in the same call that hides the body.
  EXPECT_FALSE(Shown("Canvas/TouchControls/InteractBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/JoystickBtn"));
  Press(Keys::E);
  EXPECT_EQ(ProbeOf("A")->used, 0) << "no key of the player is read while hidden";
  Obj("Spawn/Player")->SetActivated(true);
  EXPECT_TRUE(Shown("Canvas/TouchControls/JoystickBtn"));
  // The joystick is back at once, but the interact button needs a physics step in which the ray
  // finds A again.
  sim.RunFor(0.1f);
  EXPECT_TRUE(Shown("Canvas/TouchControls/InteractBtn"));
}

TEST_F(PlayerTest, TheHandModelsAreCollectedInChildOrder) {
  Load();
  std::vector<std::string> names;
  for (const Ref<SceneObject>& m : ThePlayer()->Holdeditems) names.push_back(m->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Key", "Wheel", "Gun", "Dart"}));
  // The test sets neither reference; the player has found its mover and camera by the time the
  // scene is loaded.
  EXPECT_EQ(ThePlayer()->mover.get(), Obj("Spawn/Player")->Get<CharacterMover>());
  EXPECT_EQ(ThePlayer()->CameraControl.get(), Obj("Spawn/Player/Camera")->transform());
}

TEST_F(PlayerTest, ANewDayPutsThePlayerBackAtTheSpawnPointStillCrouching) {
  s.extra = R"({"name": "UIManager", "components": [{"type": "UIManager"}]})";
  Load();
  Player* p = ThePlayer();
  Press(Keys::C);
  // Position, both look angles and the attack camera are all moved away from their starting state,
  // so each check after the new day shows a real reset.
  p->mover->Warp({3, 1.4f, 4});
  p->CameraControl->Get<CameraController>()->SetLookAngles(30, 120);
  Obj("AttackCam")->SetActivated(true);
  sim.RunFor(0.5f);
  UIManager::Instance()->ShowBloodFX(0.1f);  // the capture switches the body's collider off
  EXPECT_FALSE(p->Get<Collider>()->enabled());
  sim.RunFor(2.3f);  // the day decision: the next day begins
  EXPECT_TRUE(p->Get<Collider>()->enabled());
  // The player is a child of Spawn, so a local position of zero is the spawn point itself.
  EXPECT_LT(Distance(p->transform()->localPosition(), Vec3{}), 0.05f);
  auto* camera = p->CameraControl->Get<CameraController>();
  EXPECT_FLOAT_EQ(camera->vertical(), 0);
  EXPECT_FLOAT_EQ(camera->horizontal(), 0);
  EXPECT_FALSE(Shown("AttackCam"));
  EXPECT_TRUE(p->IsCrouching) << "the crouch is not reset";
  // Checked once more in world space after a second of movement steps, which would carry the
  // player off if the mover still held its old place.
  sim.RunFor(1);
  EXPECT_LT(Distance(p->transform()->position(), Obj("Spawn")->transform()->position()), 0.05f) << "and stays there";
}

}  // namespace
