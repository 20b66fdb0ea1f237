// The play settings applied at the start of a play-through: dark mode, the music and its toggle,
// the empty house at level 0 and faster enemies at level 2.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Scripts/EnemyAI.h"
#include "engine/core/TestAccess.h"
#include "Scripts/GameManager.h"
#include "Scripts/GameSettings.h"
#include "Scripts/Variables.h"
#include "platform/Audio.h"
#include "platform/Render.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Each test writes the choices into the static Variables, loads this small scene, runs one frame
// and then reads the result from the enemies, the fog, the music source and its toggle. The scene
// names its two enemies as bare objects; their EnemyAI is added by the fixture, between loading
// and the first frame.
const char* kScene = R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "playOnActivate": false}]},
  {"name": "GameManager", "components": [{"type": "GameManager", "AmbientMusicAS": {"ref": "Music"}},
                                         {"type": "AudioSource", "playOnActivate": false}]},
  {"name": "Zorva"}, {"name": "Kettor"},
  {"name": "MusicToggle", "components": [{"type": "Toggle"}]},
  {"name": "Settings", "components": [{"type": "GameSettings", "MusicToggle": {"ref": "MusicToggle"}}]}]})";

// A new fixture, with its own Sim, is built for each test, but Variables is static and outlives
// it. Load therefore sets all three values every time, so no test depends on what an earlier one
// left.
class GameSettingsTest : public ::testing::Test {
 protected:
  /// Loads the scene with two enemies on the hub's list and runs the first frame.
  void Load(int difficulty, bool dark = false, bool music = true) {
    // These come before the load because the fog is checked straight after it, with no frame run
    // yet.
    Variables::difficulty = difficulty;
    Variables::IsDarkMode = dark;
    Variables::IsMusicOn = music;
    ASSERT_TRUE(sim.Load(kScene)) << sim.lastError();
    EXPECT_EQ(Atmosphere::fog(), dark) << "dark mode is switched in the creation step";
    GameManager* gm = GameManager::Instance();
    for (const char* name : {"Zorva", "Kettor"}) {
      SceneObject* o = FindObject(name);
      // The enemies must be on the list before the frame below, since the speeds and active states
      // are checked right after it.
      gm->enemies.push_back(o->Add<EnemyAI>());
    }
    sim.Frame();
  }

  Sim sim;
};

TEST_F(GameSettingsTest, EachLevelDoesToTheEnemiesWhatItSays) {
  struct Case {
    int level;
    bool active;
    float walk, run;  // the enemies' speeds after the first frame (2 and 4 before)
  };
  // Level 0 switches the enemies off and leaves their speeds alone; level 2 multiplies both by
  // 1.5, so 2 becomes 3 and 4 becomes 6.
  for (Case c : {Case{0, false, 2, 4}, Case{1, true, 2, 4}, Case{2, true, 3, 6}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Load(c.level);
    for (const char* name : {"Zorva", "Kettor"}) {
      SceneObject* o = nullptr;
      // At level 0 the enemies are inactive and must still be found here.
      for (SceneObject* g : TestAccess::LiveObjects(true))
        if (g->name == name) o = g;
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->activeOwn(), c.active) << name;
      EnemyAI* enemy = o->Get<EnemyAI>();
      EXPECT_FLOAT_EQ(enemy->WalkSpeed, c.walk) << name;
      EXPECT_FLOAT_EQ(enemy->RunSpeed, c.run) << name;
    }
  }
}

TEST_F(GameSettingsTest, DarkModeAndMusicFollowTheSettings) {
  Load(1, true, false);
  EXPECT_TRUE(Atmosphere::fog());
  EXPECT_TRUE(FindObject("Music")->Get<AudioSource>()->mute);
  EXPECT_FALSE(FindObject("MusicToggle")->Get<Toggle>()->isOn());

  // The opposite choices in the same test show that fog, mute and toggle also switch back.
  Load(1, false, true);
  EXPECT_FALSE(Atmosphere::fog());
  EXPECT_FALSE(FindObject("Music")->Get<AudioSource>()->mute);
  EXPECT_TRUE(FindObject("MusicToggle")->Get<Toggle>()->isOn());
}

TEST_F(GameSettingsTest, TheMusicToggleStoresAndMutesInTheSameFrame) {
  Load(1, false, true);
  Toggle* toggle = FindObject("MusicToggle")->Get<Toggle>();
  AudioSource* music = FindObject("Music")->Get<AudioSource>();
  toggle->Click();
  sim.Frame();
  EXPECT_FALSE(Variables::IsMusicOn);
  EXPECT_TRUE(music->mute);
  // The fallback of -1 tells a missing key from a stored 0.
  EXPECT_EQ(Preferences::GetInt("IsMusic", -1), 0);
  toggle->Click();
  sim.Frame();
  EXPECT_FALSE(music->mute);
  EXPECT_EQ(Preferences::GetInt("IsMusic", -1), 1);
}

}  // namespace
