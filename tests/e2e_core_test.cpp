// End to end on the real CoreTest scene: a scripted player takes the padlock key and throws it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Scripts/GameManager.h"
#include "Scripts/Item.h"
#include "Scripts/Player.h"
#include "engine/core/TestAccess.h"
#include "engine/input/InputScript.h"
#include "platform/Clock.h"
#include "support/Command.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

const char* kScript = "tests/scripts/core_pickup_throw.txt";

// The waits add up along the script's own clock: 1.4 s is just before E, 1.9 s is after the take,
// 3.2 s is just after Q, and 7.2 s leaves time for the landing.
TEST(EndToEndCore, AScriptedPlayerTakesTheKeyAndThrowsItAndTheLandingIsHeard) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  InputScript script;
  ASSERT_TRUE(script.Load(Sim::RepoRoot() + "/" + kScript));
  // The engine is given the address of a local object that is destroyed before sim, which is why
  // the script is removed again at the end of the test.
  sim.engine().AddSystem(&script);

  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  std::vector<Vec3> noises;
  gm->OnSoundTrigger.Subscribe([&](Vec3 p) { noises.push_back(p); });

  sim.RunFor(1.4f);
  EXPECT_TRUE(noises.empty()) << "nothing lands at the start";
  EXPECT_EQ(gm->GetCurrentItem(), nullptr);

  sim.RunFor(0.5f);  // E at 1.5 s, then the 0.2 s take
  Item* held = gm->GetCurrentItem();
  ASSERT_NE(held, nullptr) << "the key is in the hand";
  EXPECT_EQ(held->sceneObject()->name, "PadlockKey");
  EXPECT_FALSE(held->sceneObject()->activeOwn()) << "the world item is hidden";
  bool handShows = false;
  for (auto& model : gm->player->Holdeditems)
    if (model && model->name == "PadlockKey") handShows = model->activeOwn();
  EXPECT_TRUE(handShows) << "its hand model is shown";

  sim.RunFor(1.3f);  // Q at 3.0 s
  EXPECT_EQ(gm->GetCurrentItem(), nullptr) << "the hand is empty after the throw";
  EXPECT_TRUE(held->sceneObject()->activeOwn()) << "the key is back in the world";

  sim.RunFor(4);
  // This is an assertion because the next line indexes the list, which would be invalid if it were
  // empty.
  ASSERT_EQ(noises.size(), 1u) << "one landing noise per throw";
  EXPECT_LT(noises[0].y, 0.5f) << "heard where it landed, on the floor";
  EXPECT_EQ(sim.log().Count("landed on 'Floor'"), 1);
  sim.engine().RemoveSystem(&script);
}

TEST(EndToEndCore, EscapePausesTheGameAndEscapeAgainResumesIt) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  sim.RunFor(8);  // past the title card
  SceneObject* panel = nullptr;
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->path() == "Canvas/PausePanel") panel = g;
  ASSERT_NE(panel, nullptr);
  // The same key is pressed twice and must do opposite things. Frames keep running while the
  // clock's scale is 0, which is how the second press still gets handled.
  sim.PressKey(Keys::Escape);
  sim.Frames(2);
  EXPECT_EQ(Clock::Scale(), 0.0f);
  EXPECT_TRUE(panel->activeOwn());
  sim.PressKey(Keys::Escape);
  sim.Frames(2);
  EXPECT_EQ(Clock::Scale(), 1.0f) << "the resume button's shortcut wins while the panel shows";
  EXPECT_FALSE(panel->activeOwn());
}

// The program runs as a separate process, with a temporary data folder that has to outlive the
// run.
TEST(EndToEndCore, TheHeadlessRunnerReplaysTheSameScriptAndExitsZero) {
  test::TempDir data;
  auto run = test::RunCommand(test::ProgramLine("--headless --scene CoreTest --script '" + Sim::RepoRoot() + "/" + kScript +
                                                "' --seconds 20 --data-dir '" + data.path() + "'"));
  const std::string& out = run.output;
  EXPECT_EQ(run.code, 0) << out;
  EXPECT_NE(out.find("item 'PadlockKey' landed on 'Floor': noise at"), std::string::npos) << out;
  // A text that is not found gives npos, the largest value. A missing script line therefore fails
  // this comparison, and the check above has already covered a missing landing.
  EXPECT_LT(out.find("script: looking ahead again"), out.find("landed on 'Floor'")) << "the landing follows the throw";
}

}  // namespace
