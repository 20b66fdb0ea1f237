#include "wiring/Tools.h"

#include <filesystem>

#include "GameRegistry.h"
#include "Scripts/GameManager.h"
#include "Scripts/Variables.h"
#include "check/RulesFile.h"
#include "check/SceneCheck.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Log.h"
#include "wiring/EngineStage.h"
#include "wiring/GameReaders.h"

namespace dh {

std::string RulesFileFor(const std::string& root, const std::string& scene) {
  std::string own = check::RulesPath(root, scene);
  std::error_code ec;
  return std::filesystem::exists(own, ec) ? own : check::RulesPath(root, kHouseScene);
}

namespace {

// The rules document of a scene; an empty object (and one log line) when it is bad.
JsonValue RulesDocument(const std::string& path) {
  JsonValue doc;
  std::string error;
  if (!check::ReadRulesFile(path, doc, error)) {
    Log::Error("rules: " + error + "; the scene is checked for its references only");
    return JsonValue::Object();
  }
  return doc;
}

check::Rules CheckRulesOf(const std::string& path, const JsonValue& doc) {
  check::Rules rules;
  check::Readers readers = GameReaders();
  rules.kindName = readers.kindName;
  if (!doc.has("check")) return rules;
  std::string error;
  if (!check::ReadRules(doc, readers, rules, error))
    Log::Error("rules: " + path + ": " + error + "; the scene is checked for its references only");
  return rules;
}

}  // namespace

check::Rules GameCheckRules(const std::string& root, const std::string& scene) {
  std::string path = RulesFileFor(root, scene);
  return CheckRulesOf(path, RulesDocument(path));
}

bot::BotRules GameBotRules(const std::string& root, const std::string& scene) {
  std::string path = RulesFileFor(root, scene);
  JsonValue doc = RulesDocument(path);
  check::Rules check = CheckRulesOf(path, doc);
  bot::BotRules rules;
  rules.check = check;
  std::string error;
  if (doc.has("bot") && !bot::ReadBotRules(doc, check, rules, error)) Log::Error("rules: " + path + ": " + error);
  return rules;
}

int RunSceneCheck(const std::string& root, const std::string& name) {
  check::Rules rules = GameCheckRules(root, name);
  RegisterGameClasses();
  // A headless engine provides the asset loaders; the scene is staged, never woken.
  Engine engine(EngineConfig{root, true});
  EngineServices services(engine);
  int code = check::PrintSceneCheck(EngineStage(), root, name, rules);
  engine.Shutdown();
  return code;
}

void ChooseItemLayout(int layout) {
  if (GameManager* gm = GameManager::Instance()) gm->ItemIndex = layout;
}

BotRun::BotRun(const std::string& root, bot::BotOptions options, std::optional<float> giveUpAfter)
    : rules_(GameBotRules(root, options.scene)), hiding_(GameHidingReaders()), figures_(GameFigureReaders()), senses_(rules_, hiding_, figures_) {
  options.enemiesOn = Variables::difficulty > 0;  // the level the player chose
  if (giveUpAfter) options.giveUpAfter = *giveUpAfter;
  driver_.seconds = options.giveUpAfter + 30;
  bot_ = std::make_unique<bot::Bot>(EngineStage(), senses_, hands_, root, rules_, std::move(options));
  driver_.endOfFrame = [this] {
    bot_->EndFrame();
    ReadVerdict();
  };
  driver_.finish = [this] {
    bot_->Finish("the run's time is up");
    return verdict_ && won_ ? 0 : 1;
  };
}

// The game's word on the play-through: its win (the vehicle gone, the win panel up) or its game
// over. The first one ends the run.
void BotRun::ReadVerdict() {
  if (verdict_) return;
  GameVerdict v = ReadGameVerdict();
  // The game's own words for it, as it logged them this frame.
  std::string said;
  for (const LogLine& line : log_.Lines())
    if (line.text.rfind(v.won ? "win: " : "game over on day ", 0) == 0) said = line.text;
  log_.Clear();
  if (!v.over) return;
  verdict_ = true;
  won_ = v.won;
  if (said.empty()) said = v.won ? "the win panel is up" : "the game over panel is up";
  Log::Info(std::string("run: the game's verdict: ") + (v.won ? "won" : "lost") + " on day " + std::to_string(v.day));
  bot_->GameSaid(v.won, said);
  App::Quit();
}

}  // namespace dh
