// End to end on the real MainMenu, as two runs of the program sharing one data folder: the
// first buys a skin, changes the settings and plays; the second start reads every choice back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Stores.h"
#include "support/Command.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

using ProgramRun = test::CommandResult;

/// The program on the menu, headless, with its internet probe aimed at `probeUrl`.
ProgramRun Headless(const std::string& script, const std::string& data, float seconds, const std::string& probeUrl) {
  return test::RunCommand(test::ProgramLine("--headless --scene MainMenu --script '" + Sim::RepoRoot() + "/tests/scripts/" +
                                            script + "' --seconds " + std::to_string(seconds) + " --data-dir '" + data +
                                            "' --probe-url '" + probeUrl + "'"));
}

TEST(EndToEndMenu, ChoicesMadeInTheMenuAreThereAtTheNextStart) {
  test::TempDir data;
  test::LocalHttpServer online;  // the connection is up: the videos can be watched
  ProgramRun first = Headless("menu_choices.txt", data.path(), 40, online.url());
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.output.find("menu: balance 100, level 1, dark mode off, music on"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("scene 'GameScene' loaded"), std::string::npos) << "the play button starts the game";
  EXPECT_LT(first.output.find("scene 'GameScene' loaded"), first.output.find("script: in the game"));
  EXPECT_NE(first.output.find("play settings: level 2, dark mode on, music off"), std::string::npos)
      << "the play-through starts with the menu's choices";
  EXPECT_EQ(first.output.find("nothing to click on"), std::string::npos) << first.output;

  // What the store holds now (read as the game reads it).
  DataFolder::Set(data.path());
  EXPECT_EQ(Preferences::GetInt("Money", -1), 100 + 2 * 500 - 750);
  EXPECT_EQ(Preferences::GetInt("Difficulty", -1), 2);
  EXPECT_EQ(Preferences::GetInt("IsDarkMode", -1), 1) << "level 2 forces dark mode on";
  EXPECT_EQ(Preferences::GetInt("IsMusic", -1), 0);
  EXPECT_EQ(SaveFile::LoadBoolList("Kettor"), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(SaveFile::LoadInt("kettorSelectedIndex", -1), 1);
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, false, false, false}));
  Stores::Close();
  DataFolder::Set("");

  ProgramRun second = Headless("menu_reopen.txt", data.path(), 5, online.url());
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("menu: balance 350, level 2, dark mode on, music off"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("SkinManager: the stored skins are worn: Zorva 0, Kettor 1"), std::string::npos)
      << "Kettor wears the bought skin from the start";
  EXPECT_NE(second.output.find("SkinManager: selected skins: Zorva 0, Kettor 1"), std::string::npos) << second.output;
}

}  // namespace
