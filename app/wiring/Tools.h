#pragma once
// The game's tools wired to the engine and the game: the scene checker's rules and its run
// (`--check-scene`), and the bot as the driver of a headless run (`--bot`).
#include <memory>
#include <string>

#include "bot/Bot.h"
#include "check/Rules.h"
#include "engine/setup/Run.h"
#include "platform/Log.h"
#include "wiring/LiveSenses.h"

namespace dh {

/// The scene of the house, whose rules file also serves scenes without one of their own.
inline constexpr const char* kHouseScene = "GameScene";

/// scenes/rules/NAME.json under `root`, else the house's.
std::string RulesFileFor(const std::string& root, const std::string& scene);
/// The checker's rules for `scene` with the game's readers. A bad rules file is logged (one
/// line naming it and what is wrong) and leaves the default rules: references still checked.
check::Rules GameCheckRules(const std::string& root, const std::string& scene = kHouseScene);
/// The bot's rules for `scene` (the checker's with the bot's names); a bad file as above.
bot::BotRules GameBotRules(const std::string& root, const std::string& scene = kHouseScene);

/// `dreadhouse --check-scene NAME`: registers the engine's and the game's classes, checks the
/// scene and prints each problem on its own line. 0 when clean, 1 otherwise.
int RunSceneCheck(const std::string& root, const std::string& name);

/// Plays the item layout `layout` (0, 1 or 2) instead of the game manager's draw; called once
/// the game scene is open, before its first frame.
void ChooseItemLayout(int layout);

/// The bot playing a headless run: its senses and hands on the live game, and the run's driver.
/// The run ends on the game's verdict (its win, its game over), read here from the game, never
/// from the bot: the bot is told it, and the exit code is 0 for the game's win, 1 otherwise.
class BotRun {
 public:
  /// `options` name the scene, the route and what the bot plays with; the level of play in the
  /// game's variables says whether the enemies are on.
  BotRun(const std::string& root, bot::BotOptions options, std::optional<float> giveUpAfter);
  RunDriver& driver() { return driver_; }

 private:
  void ReadVerdict();
  LogCapture log_;  // the game's lines of the frame (its words for the verdict)
  bool verdict_ = false, won_ = false;
  bot::BotRules rules_;
  HidingReaders hiding_;
  FigureReaders figures_;
  LiveSenses senses_;
  LiveHands hands_;
  std::unique_ptr<bot::Bot> bot_;
  RunDriver driver_;
};

}  // namespace dh
