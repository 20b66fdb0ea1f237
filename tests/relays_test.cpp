// The audio and animation relays: sounds by index or at random, the noise event, and scene
// hooks chosen by number, called from code, from hooks and from animation events.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "Scripts/AnimatorEventCaller.h"
#include "Scripts/AudioEvent.h"
#include "Scripts/GameManager.h"
#include "engine/audio/AudioLog.h"
#include "platform/Audio.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// The order matters, as tests refer to these by index: 0 is "Creak", 1 is "Thud" and 2 is
// "Whisper". Each call creates new clips, so compare names and not pointers.
std::vector<std::shared_ptr<AudioClip>> Clips() {
  return {AudioClip::Create("Creak", 1.0f), AudioClip::Create("Thud", 0.5f), AudioClip::Create("Whisper", 2.0f)};
}

// Returns one name per logged play, in log order and with repeats kept, so the size is the number
// of plays. The source is given by the name of the object that made the sound.
std::vector<std::string> ClipsPlayed(std::string_view source) {
  std::vector<std::string> names;
  for (const auto& e : AudioLog::Of(source)) names.push_back(e.clip);
  return names;
}

// The audio log is reached through static calls and is not part of the Sim, so it is cleared
// before each test to keep out plays from an earlier one.
class RelaysTest : public ::testing::Test {
 protected:
  void SetUp() override { AudioLog::Clear(); }
  Sim sim;
};

TEST_F(RelaysTest, AnAudioEventWithoutASourceGetsOneThatDoesNotPlayByItself) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Bare", "components": [{"type": "AudioEvent"}]},
    {"name": "Own", "components": [{"type": "AudioSource", "playOnActivate": false, "volume": 0.5}, {"type": "AudioEvent"}]}]})"))
      << sim.lastError();
  SceneObject* bare = FindObject("Bare");
  auto* relay = bare->Get<AudioEvent>();
  auto sources = bare->GetAll<AudioSource>();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(relay->AS.get(), sources[0]);
  EXPECT_FALSE(sources[0]->playOnActivate);
  // The source needs a clip here, or silence after switching the object off and on would prove
  // nothing about playOnActivate.
  sources[0]->clip = AudioClip::Create("Hum", 3);
  bare->SetActivated(false);
  bare->SetActivated(true);
  sim.RunFor(1);
  EXPECT_TRUE(AudioLog::Of("Bare").empty()) << "nothing plays until asked";

  SceneObject* own = FindObject("Own");
  EXPECT_EQ(own->GetAll<AudioSource>().size(), 1u) << "an existing source is used, not a new one";
  EXPECT_EQ(own->Get<AudioEvent>()->AS.get(), own->Get<AudioSource>());
}

TEST_F(RelaysTest, PlayAudioAtIndexPlaysOnlyIndicesInsideTheList) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Door", "components": [{"type": "AudioEvent"}]}]})"));
  auto* relay = FindObject("Door")->Get<AudioEvent>();
  relay->audioClips = Clips();
  struct Case {
    int32_t index;
    const char* plays;  // "" for nothing
  };
  // With three clips, 2 is the last valid index and 3 the first one outside. The extreme values
  // catch index arithmetic that wraps around or a check that covers only one end.
  for (Case c : {Case{0, "Creak"}, Case{1, "Thud"}, Case{2, "Whisper"}, Case{3, ""}, Case{-1, ""}, Case{INT_MAX, ""},
                 Case{INT_MIN, ""}}) {
    SCOPED_TRACE(c.index);
    // Cleared for each case, since a valid index is expected to leave exactly one entry.
    AudioLog::Clear();
    relay->PlayAudioAtIndex(c.index);
    auto plays = AudioLog::Of("Door");
    if (*c.plays == 0) {
      EXPECT_TRUE(plays.empty());
    } else {
      ASSERT_EQ(plays.size(), 1u);
      EXPECT_EQ(plays[0].clip, c.plays);
      EXPECT_TRUE(plays[0].oneShot) << "played once, overlapping";
    }
  }
  relay->audioClips.clear();
  relay->PlayAudioAtIndex(0);
  EXPECT_EQ(sim.log().Count("", true), 0) << "an empty list is quietly nothing";
}

TEST_F(RelaysTest, RandomSoundsComeFromTheListAndQuickPlaysOverlap) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Ghost", "components": [{"type": "AudioEvent"}]}]})"));
  auto* relay = FindObject("Ghost")->Get<AudioEvent>();
  relay->PlayRandomSound();
  EXPECT_TRUE(AudioLog::Of("Ghost").empty()) << "an empty list plays nothing";

  // With a single clip the random choice has only one outcome, so the two plays are certain to
  // match.
  relay->audioClips = {AudioClip::Create("Moan", 2)};
  relay->PlayRandomSound();
  // The clip lasts 2 seconds and the second play starts 0.1 seconds after the first, so the first
  // is still sounding at that moment.
  sim.RunFor(0.1f);
  relay->PlayRandomSound();
  auto plays = AudioLog::Of("Ghost");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, plays[1].clip) << "two quick calls may play the same clip";
  EXPECT_TRUE(plays[0].PlayingAt(plays[1].start)) << "and the two plays overlap";

  // Every draw is one of the list's clips, all of them come up, and the shared generator decides.
  relay->audioClips = Clips();
  // Seeding comes before the plays so that the sequence depends on the seed alone. The outcome is
  // then repeatable, and the check that all three clips turn up cannot fail now and then by
  // chance.
  auto draw = [&](int32_t seed) {
    Random::Seed(seed);
    AudioLog::Clear();
    for (int i = 0; i < 60; ++i) relay->PlayRandomSound();
    return ClipsPlayed("Ghost");
  };
  std::vector<std::string> first = draw(7);
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), (std::set<std::string>{"Creak", "Thud", "Whisper"}));
  EXPECT_EQ(draw(7), first);
}

TEST_F(RelaysTest, SoundTriggerInvokerRaisesTheNoiseEventAtTheObjectsPositionAndPlaysNothing) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Shelf", "position": [2, 1, -3], "children": [
      {"name": "Vase", "position": [0.5, 0, 0], "components": [{"type": "AudioEvent"}]}]}]})"))
      << sim.lastError();
  sim.Frame();
  std::vector<Vec3> heard;
  GameManager::Instance()->OnSoundTrigger.Subscribe([&](Vec3 p) { heard.push_back(p); });
  auto* relay = FindObject("Shelf")->transform()->Find("Vase")->Get<AudioEvent>();
  // Clips are supplied so that the empty log at the end means the call plays nothing, and not
  // merely that there was nothing to play.
  relay->audioClips = Clips();
  relay->SoundTriggerInvoker();
  ASSERT_EQ(heard.size(), 1u);
  // The event carries the world position: Shelf at (2, 1, -3) plus the local offset (0.5, 0, 0)
  // gives (2.5, 1, -3). The local position alone would fail here.
  EXPECT_EQ(heard[0], (Vec3{2.5f, 1, -3}));
  EXPECT_TRUE(AudioLog::Entries().empty());
}

TEST_F(RelaysTest, SoundTriggerInvokerWithoutAGameManagerDoesNothing) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Vase", "components": [{"type": "AudioEvent"}]}]})"));
  sim.Frame();
  FindObject("Vase")->Get<AudioEvent>()->SoundTriggerInvoker();
  sim.Frame();
  EXPECT_EQ(sim.log().Count("", true), 0);
}

TEST_F(RelaysTest, InvokeEventFiresTheHookAtItsIndexAndNothingOutsideTheList) {
  // AnimationEvents is a list of hooks, each itself a list of calls, so the index chooses a whole
  // hook and not a single call.
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Lamp0"}, {"name": "Lamp1"},
    {"name": "Caller", "components": [{"type": "AnimatorEventCaller", "AnimationEvents": [
      [{"target": "Lamp0", "method": "SetActivated", "arg": false}],
      [{"target": "Lamp1", "method": "SetActivated", "arg": false}, {"target": "Lamp0", "method": "SetActivated", "arg": true}]]}]}]})"))
      << sim.lastError();
  SceneObject* lamp0 = FindObject("Lamp0");
  SceneObject* lamp1 = FindObject("Lamp1");
  auto* caller = FindObject("Caller")->Get<AnimatorEventCaller>();
  // Index 2 equals the number of hooks and is the first one outside. Both lamps start active, so a
  // hook fired by mistake would show in the next check.
  for (int32_t outside : {2, -1, INT_MAX, INT_MIN}) caller->InvokeEvent(outside);
  EXPECT_TRUE(lamp0->activeOwn() && lamp1->activeOwn());
  caller->InvokeEvent(0);
  EXPECT_FALSE(lamp0->activeOwn());
  EXPECT_TRUE(lamp1->activeOwn());
  // The second hook makes two calls, switching Lamp1 off and Lamp0 back on, so it also undoes what
  // the first hook did.
  caller->InvokeEvent(1);
  EXPECT_TRUE(lamp0->activeOwn());
  EXPECT_FALSE(lamp1->activeOwn());
}

TEST_F(RelaysTest, AnimationEventsAndButtonsReachBothRelaysByName) {
  // The animation events name only a method, which is found on whichever component of the same
  // object offers it: AudioEvent for the sounds and AnimatorEventCaller for InvokeEvent. The
  // button's call names its target and component explicitly.
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Lamp"},
    {"name": "Monster", "components": [
      {"type": "Animator", "controller": {
        "states": [{"name": "Roar", "length": 1, "events": [
          {"time": 0.25, "method": "PlayAudioAtIndex", "arg": 1},
          {"time": 0.5, "method": "InvokeEvent", "arg": 0},
          {"time": 0.75, "method": "PlayRandomSound"}]}]}},
      {"type": "AudioEvent"},
      {"type": "AnimatorEventCaller", "AnimationEvents": [[{"target": "Lamp", "method": "SetActivated", "arg": false}]]}]},
    {"name": "Button", "components": [{"type": "Button", "clicked": [
      {"target": "Monster", "component": "AudioEvent", "method": "PlayAudioAtIndex", "arg": 2}]}]}]})"))
      << sim.lastError();
  // Must be set before time runs, because the event at 0.25 seconds would otherwise meet an empty
  // list and play nothing.
  FindObject("Monster")->Get<AudioEvent>()->audioClips = {AudioClip::Create("Creak", 1), AudioClip::Create("Thud", 1),
                                                                        AudioClip::Create("Whisper", 1)};
  // The steps stop between events: 0.4 is past the one at 0.25, 0.6 past the one at 0.5, and 0.9
  // past the one at 0.75. The last stop is still short of the state's length of 1, so no event can
  // come round a second time.
  sim.RunFor(0.4f);
  EXPECT_EQ(ClipsPlayed("Monster"), std::vector<std::string>{"Thud"});
  EXPECT_TRUE(FindObject("Lamp") != nullptr);
  sim.RunFor(0.2f);
  // FindObject does not return an inactive object, so null here means switched off and not
  // destroyed.
  EXPECT_EQ(FindObject("Lamp"), nullptr) << "the hook switched the lamp off";
  sim.RunFor(0.3f);
  // Only the count is checked, since the second clip was drawn at random.
  EXPECT_EQ(ClipsPlayed("Monster").size(), 2u);
  AudioLog::Clear();
  ASSERT_TRUE(UI::Click(FindObject("Button")));
  EXPECT_EQ(ClipsPlayed("Monster"), std::vector<std::string>{"Whisper"});
  EXPECT_EQ(sim.log().Count("", true), 0);
}

}  // namespace
