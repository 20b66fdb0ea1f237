// The SDL2_mixer sound device behind AudioSource, on SDL's dummy audio driver (a device that
// plays in real time and is never heard), and the spatial mix of world sources.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/mixer/MixerBackend.h"
#include "platform/Audio.h"
#include "support/Sim.h"

namespace dh {
namespace {

using audio::StereoGain;

// Gain is 1 divided by the distance, with the distance held between the two limits passed last,
// here 1 and 500. At 5 m it is 0.2, at about 0.7 m it stays 1, and at 1000 m it stays 1/500. A
// source straight to one side is silent in the other ear.
TEST(Spatialize, DistanceFallsOffAndDirectionPans) {
  struct Case {
    const char* what;
    Quat facing;
    Vec3 source;
    float left, right;
  };
  // A yaw of 90 degrees turns the listener from +Z to +X, so a source at x = 5 is now ahead and
  // one at z = 5 is on the left.
  const Quat ahead = Quat::Identity(), turnedRight = Quat::FromEuler({0, 90, 0});
  for (Case c : {Case{"ahead, 5 m", ahead, {0, 0, 5}, 0.2f, 0.2f},
                 Case{"within the full-volume distance", ahead, {0, 0.5f, 0.5f}, 1, 1},
                 Case{"to the right", ahead, {5, 0, 0}, 0, 0.2f},
                 Case{"to the left", ahead, {-5, 0, 0}, 0.2f, 0},
                 Case{"behind", ahead, {0, 0, -5}, 0.2f, 0.2f},
                 Case{"beyond the last fall-off", ahead, {0, 0, 1000}, 1 / 500.0f, 1 / 500.0f},
                 Case{"ahead of a listener turned right", turnedRight, {5, 0, 0}, 0.2f, 0.2f},
                 Case{"left of a listener turned right", turnedRight, {0, 0, 5}, 0.2f, 0}}) {
    StereoGain g = audio::Spatialize({0, 0, 0}, c.facing, c.source, 1, 500);
    EXPECT_NEAR(g.left, c.left, 1e-4) << c.what;
    EXPECT_NEAR(g.right, c.right, 1e-4) << c.what;
  }
  // At 45 degrees the exact panning curve is left open: the right ear must be louder and the left
  // still audible.
  StereoGain half = audio::Spatialize({0, 0, 0}, ahead, {3, 0, 3}, 1, 500);
  EXPECT_GT(half.right, half.left) << "half right leans right";
  EXPECT_GT(half.left, 0);
}

// Puts a real mixer device behind the audio sources of a small scene: a one-time Radio 4 m to the
// right of the origin and a looping Drone.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this when the device is opened, so it has to be set first.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = audio::MixerBackend::Open();
    ASSERT_TRUE(device) << "SDL's dummy audio driver should always open";
    // Ownership passes to the audio module on the next line. This plain pointer is for inspection
    // and stays valid until TearDown takes the backend away.
    mixer = device.get();
    audio::SetBackend(std::move(device));
    // Created after the backend is in place. Neither source plays on activation, so a test begins
    // with no voices.
    sim = std::make_unique<test::Sim>();
    ASSERT_TRUE(sim->Load(R"({"objects": [
      {"name": "Radio", "position": [4, 0, 0], "components": [
        {"type": "AudioSource", "clip": "Sounds/Beep.wav", "playOnActivate": false, "minDistance": 1}]},
      {"name": "Drone", "components": [
        {"type": "AudioSource", "clip": "Sounds/Ambient.wav", "loop": true, "playOnActivate": false}]}]})"))
        << sim->lastError();
    radio = FindObject("Radio")->Get<AudioSource>();
    drone = FindObject("Drone")->Get<AudioSource>();
  }
  void TearDown() override {
    sim.reset();  // the scene stops its voices while the device is still there
    audio::SetBackend(nullptr);
  }
  // The device plays by the wall clock, so clips end only by real waiting and not by running
  // simulated frames.
  static void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

  audio::MixerBackend* mixer = nullptr;
  std::unique_ptr<test::Sim> sim;
  AudioSource* radio = nullptr;
  AudioSource* drone = nullptr;
};

TEST_F(MixerTest, OneShotsOverlapOnTheirOwnChannelsAndStopEndsThemAll) {
  // The clip must outlast the calls below, or a voice could end by itself before it is counted.
  ASSERT_GT(radio->clip->length, 0.2f);
  radio->PlayClipOnce(radio->clip);
  radio->PlayClipOnce(radio->clip, 0.5f);
  drone->Play();
  // Two one-shots of the same clip and the drone each hold a voice of their own.
  EXPECT_EQ(mixer->playingVoices(), 3);
  EXPECT_TRUE(drone->isPlaying());
  EXPECT_FALSE(radio->isPlaying()) << "one-shots are not the main clip";
  // Stop takes both one-shots with it, going from three voices to one, and leaves the other source
  // playing.
  radio->Stop();
  EXPECT_EQ(mixer->playingVoices(), 1);
  drone->Stop();
  EXPECT_EQ(mixer->playingVoices(), 0);
}

// The device plays on wall-clock time; what the game reads (isPlaying) runs on game time, as it
// does headless, so a window session and its replay read the same.
TEST_F(MixerTest, AClipEndsAfterItsLengthOfRealTimeOnTheDeviceAndOfGameTimeForTheGameWhileALoopGoesOn) {
  radio->Play();
  drone->Play();
  EXPECT_TRUE(radio->isPlaying());
  Wait(radio->clip->length + 0.4);
  EXPECT_EQ(mixer->playingVoices(), 1) << "the device has played the radio out";
  EXPECT_TRUE(radio->isPlaying()) << "no game time has gone by";
  sim->RunFor(radio->clip->length + 0.1f);
  EXPECT_FALSE(radio->isPlaying());
  EXPECT_TRUE(drone->isPlaying());
  // A clip made in code has no samples: it plays silence for its length.
  radio->PlayClipOnce(AudioClip::Create("Generated", 0.1f));
  EXPECT_EQ(mixer->playingVoices(), 2);
  Wait(0.5);
  EXPECT_EQ(mixer->playingVoices(), 1);
}

// A muted source must keep its voice at volume 0, and a spatial one must change its gains whenever
// the listener moves.
TEST_F(MixerTest, MuteKeepsPlayingSilentlyAndWorldSourcesFollowTheListener) {
  drone->SetMute(true);
  drone->Play();
  radio->spatial = true;
  radio->Play();
  sim->Frame();  // sources hand their state over after the frame's updates
  float volume = -1;
  StereoGain gain;
  EXPECT_EQ(mixer->playingVoices(), 2);
  // Set directly on the device after the frame, so the gains below come from a known place
  // whatever the scene's own listener was.
  mixer->SetListener({0, 0, 0}, Quat::Identity());
  ASSERT_EQ(mixer->playingVoices(), 2);
  // The radio stands 4 m to the right of a listener at the origin facing +Z.
  std::vector<audio::VoiceId> ids;
  // Voices are found by trying small ids, which works because this fresh device has started few of
  // them.
  for (audio::VoiceId id = 1; id < 64; ++id)
    if (mixer->IsPlaying(id)) ids.push_back(id);
  ASSERT_EQ(ids.size(), 2u);
  bool sawMuted = false, sawRight = false;
  // Either voice may come first. The muted one is told by its volume of 0, the radio by its gains:
  // 1/4 = 0.25 on the right and nothing on the left.
  for (audio::VoiceId id : ids) {
    ASSERT_TRUE(mixer->GainsOf(id, volume, gain));
    if (volume == 0) sawMuted = true;
    else if (gain.right > 0.2f && gain.left < 0.01f) sawRight = true;
  }
  EXPECT_TRUE(sawMuted) << "the muted drone plays at volume 0";
  EXPECT_TRUE(sawRight) << "the radio is heard on the right";
  // From x = 8 the radio at x = 4 is again 4 m away, so the two gains swap sides. No frame runs in
  // between: moving the listener is enough.
  mixer->SetListener({8, 0, 0}, Quat::Identity());  // walk past it: now it is on the left
  for (audio::VoiceId id : ids)
    if (mixer->GainsOf(id, volume, gain) && volume > 0) {
      EXPECT_GT(gain.left, 0.2f);
      EXPECT_LT(gain.right, 0.01f);
    }
}

TEST_F(MixerTest, ThePlayersVolumesScaleMusicAndEffectsAtOnceWhilePlaying) {
  drone->Play();  // a looping flat source: music
  radio->Play();  // a clip once: an effect
  ASSERT_EQ(mixer->playingVoices(), 2);
  audio::VoiceId music = 0, effect = 0;
  for (audio::VoiceId id = 1; id < 64; ++id)
    if (mixer->IsPlaying(id)) (music ? effect : music) = id;  // begun in that order
  auto volumeOf = [&](audio::VoiceId id) {
    float v = -1;
    StereoGain g;
    EXPECT_TRUE(mixer->GainsOf(id, v, g));
    return v;
  };
  struct Case {
    audio::MixLevels mix;
    float music, effect;
  };
  for (Case c : {Case{{1, 0.5f, 1}, 0.5f, 1}, Case{{0.5f, 1, 0.4f}, 0.5f, 0.2f}, Case{{0, 1, 1}, 0, 0},
                 Case{{2, -1, 1}, 0, 1} /* limited to 0..1 */}) {
    audio::SetMix(c.mix);
    EXPECT_NEAR(volumeOf(music), c.music, 1e-5);
    EXPECT_NEAR(volumeOf(effect), c.effect, 1e-5);
  }
  audio::SetMix({});
}

}  // namespace
}  // namespace dh
