/*
 * Turns a scene's name or text into a list of problems or a set of escape plans. Both paths stage
 * the text into objects and hand them to a Checker, which runs its checks or prepares once and
 * then plans each layout. Failures travel as data: an error line in the problem list, or the error
 * field of a plan.
 */
#include "check/SceneCheck.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "check/Checker.h"

namespace dh::check {

namespace {

// The extension is appended, not replaced, so a dot in the name survives: "Level.2" gives
// scenes/Level.2.json under the root.
std::string ScenePath(const std::string& root, const std::string& name) {
  return (std::filesystem::path(root) / "scenes" / (name + ".json")).string();
}

}  // namespace

Plan PlanRoute(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules, int layout,
               const std::string& vehicle) {
  // Taking the front is valid because one layout goes in and both success and failure then return
  // exactly one plan.
  return PlanRoutes(stage, root, name, rules, {layout}, vehicle).front();
}

// Each plan begins from the scene as it starts (its thought play-through replays the gates from
// none open), so one checker plans them all.
std::vector<Plan> PlanRoutes(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules,
                             const std::vector<int>& layouts, const std::string& vehicle) {
  std::string text, error;
  auto failed = [&](const std::string& why) {
    Plan plan;
    plan.error = why;
    // Every requested layout gets the same error, so results still match layouts by index. An
    // empty request still gets one plan to carry the error: max(0, 1) = 1.
    return std::vector<Plan>(std::max<size_t>(layouts.size(), 1), plan);
  };
  if (!stage.ReadFile(ScenePath(root, name), text, error)) return failed(error);
  std::vector<std::string> problems;
  std::unique_ptr<StagedLevel> staged = stage.Stage(text, name + ".json", root, error, &problems);
  if (!staged) return failed(error);
  Checker checker(rules, stage, *staged, problems);
  if (!checker.Prepare(name + ".json")) return failed(problems.empty() ? name + ".json: cannot be planned" : problems.back());
  std::vector<Plan> plans;
  for (int layout : layouts) plans.push_back(checker.PlanRoute(layout, vehicle));
  return plans;
}

std::vector<std::string> CheckSceneText(const SceneStage& stage, const std::string& root, const std::string& text,
                                        const std::string& label, const Rules& rules) {
  std::vector<std::string> problems;
  std::string error;
  std::unique_ptr<StagedLevel> staged = stage.Stage(text, label, root, error, &problems);
  if (!staged) {
    // The fatal error goes after any problems staging had already listed, so those are kept.
    problems.push_back(error);
    return problems;
  }
  Checker(rules, stage, *staged, problems).Run(label);
  return problems;
}

std::vector<std::string> CheckScene(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules) {
  std::string text, error;
  // An unreadable file becomes a one-line problem list, so PrintSceneCheck prints it and returns
  // 1.
  if (!stage.ReadFile(ScenePath(root, name), text, error)) return {error};
  return CheckSceneText(stage, root, text, name + ".json", rules);
}

int PrintSceneCheck(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules) {
  std::vector<std::string> problems = CheckScene(stage, root, name, rules);
  for (const std::string& p : problems) std::cout << p << "\n";
  if (problems.empty()) std::cout << name << ": clean\n";
  std::cout.flush();
  return problems.empty() ? 0 : 1;
}

}  // namespace dh::check
