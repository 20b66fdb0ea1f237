// Captions for the sounds that matter, with where they came from, on the real engine.
#include <gtest/gtest.h>

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/PictureFrame.h"
#include "Scripts/Player.h"
#include "engine/audio/Captions.h"
#include "platform/Audio.h"
#include "platform/Character.h"
#include "platform/Controls.h"
#include "support/Sim.h"

namespace dh {
namespace {

// Sources are given relative to a listener at the origin. North looks along +Z; the 90 degree yaw
// of east turns the view to +X, so {5, 0, 0} changes from "right" to "ahead" and {0, 0, 5} from
// "ahead" to "left". The source at {0.3, 0, 0.3}, about 0.42 m away, gets an empty string: too
// near to have a direction.
TEST(CaptionDirection, SaysWhereASoundLiesForTheListener) {
  struct Case { Vec3 source; Quat facing; const char* said; };
  const Quat north = Quat::Identity(), east = Quat::FromEuler({0, 90, 0});
  for (Case c : {Case{{0, 0, 5}, north, "ahead"}, Case{{0, 0, -5}, north, "behind you"}, Case{{5, 0, 0}, north, "right"},
                 Case{{-5, 0, 0}, north, "left"}, Case{{-3, 0, -3}, north, "behind you, left"}, Case{{3, 0, 3}, north, "ahead, right"},
                 Case{{5, 0, 0}, east, "ahead"}, Case{{0, 0, 5}, east, "left"}, Case{{0.3f, 0, 0.3f}, north, ""},
                 // Steps on the floor overhead and in the cellar, and on the listener's own floor
                 // (1.4 m under the ear) and a lamp hung a little over it.
                 Case{{4, 1.6f, 2}, north, "above you"}, Case{{-6, -4.4f, 0}, east, "below you"},
                 Case{{0, -1.4f, 4}, north, "ahead"}, Case{{0, 0.6f, -4}, north, "behind you"}}) {
    EXPECT_EQ(captions::Direction({0, 0, 0}, c.facing, c.source), c.said) << c.source.x << "," << c.source.z;
  }
}

// A listener at the origin looking along +Z, and sounds around it.
const char* kRoom = R"({"objects": [
  {"name": "Eyes", "components": [{"type": "Camera"}]},
  {"name": "Fall", "position": [-3, 0, -3], "components": [{"type": "AudioSource", "clip": "Audio/GroundHit.wav", "playOnActivate": false}]},
  {"name": "Door", "position": [-3, 0, -3], "components": [{"type": "AudioSource", "clip": "Sounds/DoorCreak.wav", "playOnActivate": false}]},
  {"name": "FarSteps", "position": [0, 0, 30], "components": [{"type": "AudioSource", "clip": "Sounds/ZorvaStep.wav", "playOnActivate": false}]},
  {"name": "NearSteps", "position": [2, 0, 2], "components": [{"type": "AudioSource", "clip": "Sounds/ZorvaStep.wav", "playOnActivate": false}]},
  {"name": "Pickup", "position": [2, 0, 2], "components": [{"type": "AudioSource", "clip": "Audio/ItemPickup.wav", "playOnActivate": false}]}
]})";

class CaptionsTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so Play never looks for objects in a
  // room that did not load.
  void SetUp() override { ASSERT_TRUE(sim.Load(kRoom)) << sim.lastError(); }
  // The switch is global and outlives the fixture; the first test relies on finding it off.
  void TearDown() override { captions::SetOn(false); }
  // The name must be one of the sounding objects in kRoom, since the lookup result is used
  // unchecked.
  void Play(const char* object) { FindObject(object)->Get<AudioSource>()->PlayOnce(); }
  test::Sim sim;
};

TEST_F(CaptionsTest, OffByDefaultThenALandingItemIsCaptionedWithItsDirection) {
  Play("Fall");
  EXPECT_TRUE(captions::Showing().empty()) << "captions are off until the player switches them on";
  captions::SetOn(true);
  // The earlier play left nothing behind, so the sound has to be played again once captions are
  // on.
  Play("Fall");
  ASSERT_EQ(captions::Showing().size(), 1u);
  // The escapes are the UTF-8 bytes of a long dash. The space after \x94 also ends the escape: a
  // "b" directly behind it would be read as another hex digit.
  EXPECT_EQ(captions::Showing()[0], "[something falls \xE2\x80\x94 behind you, left]");
  Play("Fall");
  EXPECT_EQ(captions::Showing().size(), 1u) << "a repeat refreshes its line";
  Play("Pickup");
  EXPECT_EQ(captions::Showing().size(), 1u) << "a sound without a caption adds none";
  // The wait counts from the latest plays, and the extra 0.1 s puts the check just past the
  // caption's lifetime.
  sim.RunFor(float(captions::kSeconds) + 0.1f);
  EXPECT_TRUE(captions::Showing().empty()) << "a caption goes after its time";
}

TEST_F(CaptionsTest, FootstepsAreCaptionedOnlyCloseBy) {
  captions::SetOn(true);
  // Both step sources use the same clip, so distance alone decides: 30 m gives no caption, while
  // {2, 0, 2}, about 2.8 m away, does.
  Play("FarSteps");
  EXPECT_TRUE(captions::Showing().empty()) << "30 m away";
  Play("NearSteps");
  Play("Door");
  ASSERT_EQ(captions::Showing().size(), 2u);
  // Lines are listed in the order their sounds were played, so the steps come before the door.
  EXPECT_EQ(captions::Showing()[0], "[footsteps close by \xE2\x80\x94 ahead, right]");
  EXPECT_EQ(captions::Showing()[1], "[a door creaks \xE2\x80\x94 behind you, left]");
}

TEST(CaptionsInPlay, AnItemDroppedInTheGameSceneIsCaptionedWhereItLands) {
  test::Sim sim;
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  captions::SetOn(true);
  sim.RunFor(4);
  auto* look = FindAll<CameraController>().at(0);
  look->SetLookAngles(47, 0);  // the key on the floor ahead
  sim.RunFor(0.2f);
  sim.PressKey(Keys::E);
  sim.RunFor(0.5f);
  look->SetLookAngles(-10, 0);
  sim.RunFor(0.2f);
  sim.PressKey(Keys::Q);
  sim.RunFor(1.5f);
  // Checked before the captions, so a throw that never landed is not mistaken for a missing
  // caption.
  ASSERT_TRUE(sim.log().Contains("landed on")) << "the item landed";
  std::vector<std::string> shown = captions::Showing();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "[something falls \xE2\x80\x94 ahead]") << "dropped in front of the player";
  captions::SetOn(false);
}

// In the house, a corridor frame the player brushes falls to the floorboards: a crash, its noise
// and its caption, wherever the player stands by then.
TEST(CaptionsInPlay, APictureFrameInTheHouseIsCaptionedWhenItLandsOnTheFloor) {
  test::Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  // With the enemies inactive, their sounds cannot add lines to the single caption expected below.
  for (EnemyAI* e : FindAll<EnemyAI>()) e->sceneObject()->SetActivated(false);
  captions::SetOn(true);
  sim.RunFor(5);
  Player* player = GameManager::Instance()->player.get();
  PictureFrame* frame = FindObject("House")->transform()->Find("Upper/Corridor/Frames/Frame2")->Get<PictureFrame>();
  ASSERT_TRUE(frame);
  // Both are read while the frame still hangs; the two moves below are measured from this spot,
  // not from the falling frame.
  Vec3 at = frame->transform()->position(), out = frame->transform()->forward();
  player->transform()->SetPosition(at + out * 0.3f + Vec3{0, -0.8f, 0});  // brushing it
  sim.RunFor(0.1f);
  // Confirmed before the player moves away, so it is the brush at 0.3 m that set the frame
  // falling.
  ASSERT_TRUE(frame->isFalling());
  player->transform()->SetPosition(at + out * 3.0f + Vec3{0, -0.8f, 0});  // stepped back, facing the same way
  sim.RunFor(2.5f);
  EXPECT_TRUE(frame->isGrounded()) << "it landed on the corridor's floor";
  std::vector<std::string> shown = captions::Showing();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "[something falls \xE2\x80\x94 behind you]");
  // There is no fixture here to switch captions off, so the test restores the global switch
  // itself.
  captions::SetOn(false);
}

}  // namespace
}  // namespace dh
