#pragma once
// The scene checker: reads a scene without running it and reports what would keep a player from
// finishing it, one line per problem:
//   - every reference or hook call that leads nowhere;
//   - every gate (a lock) whose item a layout lacks;
//   - every collectable (an item, ammunition) of a layout and every target (an engine volume)
//     that cannot be reached on the navigation mesh from the start, when only the gates whose
//     items were already reached are opened (so an item behind its own lock is found);
//   - every gate a player opens by hand that stays out of reach although its items do not;
//   - every layout of a layout set (coin bags) with fewer pieces than it needs.
//
// The checker knows no game class: the rules (Rules.h) say which component types are gates,
// collectables, targets and layout sets, and how to read them. Opening a gate fires its hooks in
// thought only: "SetActivated" false clears the obstacles under the target (a door leaf, planks,
// a gate's bars) and true brings the objects under it into play (a hidden compartment, a lever,
// a ladder); a method listed in `openingMethods` clears the obstacles under its target. A
// NavObstacle that no gate clears is a door anyone can open. NavLink components join places the
// mesh does not walk. The engine's part (reading the scene unwoken, the walk mesh) comes
// through `stage` (Stage.h).
#include <string>
#include <vector>

#include "check/Rules.h"
#include "check/Stage.h"

namespace dh::check {

/// Checks scenes/NAME.json under `root` (the registry must hold every class the scene uses).
/// Returns the problems; empty when the scene is clean.
std::vector<std::string> CheckScene(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules);
/// The same for scene text (`label` names it in the lines).
std::vector<std::string> CheckSceneText(const SceneStage& stage, const std::string& root, const std::string& text,
                                        const std::string& label, const Rules& rules);

/// The steps that escape by the vehicle at object path `vehicle` in item layout `layout`: the
/// items to take and the gates to open, each gate after everything it needs is in reach (items
/// behind locks after the items that open them), one item in the hand at a time (each taken
/// just before its gate), then the route's key taken and the vehicle boarded. The vehicle's
/// route is every hand-opened gate below it, and its key what the target (the engine) below it
/// needs. Gates off the route are opened only when the route needs what is behind them: first
/// those without which it cannot be done, then the ones that bring the most of what it needs
/// into reach.
Plan PlanRoute(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules, int layout,
               const std::string& vehicle);
/// PlanRoute for each layout of `layouts` in turn, the scene staged and its mesh baked once.
std::vector<Plan> PlanRoutes(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules,
                             const std::vector<int>& layouts, const std::string& vehicle);

/// `dreadhouse --check-scene NAME` once the classes are registered: checks the scene and prints
/// each problem on its own line to stdout ("NAME: clean" when there is none). 0 when clean, 1
/// otherwise.
int PrintSceneCheck(const SceneStage& stage, const std::string& root, const std::string& name, const Rules& rules);

}  // namespace dh::check
