#include "check/SceneCheck.h"

#include <filesystem>
#include <iostream>

#include "check/Checker.h"

namespace dh::check {

namespace {

std::string ScenePath(const std::string& root, const std::string& name) {
  return (std::filesystem::path(root) / "scenes" / (name + ".json")).string();
}

}  // namespace

Plan PlanRoute(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules, int layout,
               const std::string& vehicle) {
  std::string text, error;
  Plan plan;
  if (!stage.ReadFile(ScenePath(root, name), text, error)) {
    plan.error = error;
    return plan;
  }
  std::vector<std::string> problems;
  std::unique_ptr<StagedLevel> staged = stage.Stage(text, name + ".json", root, error, &problems);
  if (!staged) {
    plan.error = error;
    return plan;
  }
  Checker checker(rules, stage, *staged, problems);
  if (!checker.Prepare(name + ".json")) {
    plan.error = problems.empty() ? name + ".json: cannot be planned" : problems.back();
    return plan;
  }
  return checker.PlanRoute(layout, vehicle);
}

std::vector<std::string> CheckSceneText(const SceneStage& stage, const std::string& root, const std::string& text,
                                        const std::string& label, const Rules& rules) {
  std::vector<std::string> problems;
  std::string error;
  std::unique_ptr<StagedLevel> staged = stage.Stage(text, label, root, error, &problems);
  if (!staged) {
    problems.push_back(error);
    return problems;
  }
  Checker(rules, stage, *staged, problems).Run(label);
  return problems;
}

std::vector<std::string> CheckScene(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules) {
  std::string text, error;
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
