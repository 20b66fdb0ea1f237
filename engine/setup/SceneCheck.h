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
// The checker knows no game class: the rules say which component types are gates, collectables,
// targets and layout sets, and how to read them. Opening a gate fires its hooks in thought only:
// "SetActivated" false clears the obstacles under the target (a door leaf, planks, a gate's bars)
// and true brings the objects under it into play (a hidden compartment, a lever, a ladder); a
// method listed in `openingMethods` clears the obstacles under its target. A NavObstacle that no
// gate clears is a door anyone can open. NavLink components join places the mesh does not walk.
#include <functional>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Registry.h"

namespace dh::check {

struct Gate {
  std::string type;                                               // component type ("Lock")
  std::function<std::vector<int>(const Component*)> needs;         // item kinds it needs (empty: none)
  std::function<std::vector<const SceneHook*>(const Component*)> opens;  // hooks fired once it opens
  std::function<bool(const Component*)> startsOpen;               // optional: already open in the scene
  bool byHand = true;  // a player opens it with E (false: it opens by itself once its parts are open)
};

struct Collectable {
  std::string type;                                    // "Item", "Bullet"
  std::function<int(const Component*)> kind;           // the kind a gate may need (-1: none)
  std::function<int(const Component*)> layout;         // the layout it belongs to
};

struct Target {
  std::string type;  // a place the player must reach in every layout ("EngineTrigger")
};

struct LayoutSet {
  std::string type;                                // "Coin"
  std::function<int(const Component*)> layout;
  int layouts = 0;                                 // layouts 0 .. layouts-1
  int perLayout = 1;                               // pieces each layout needs
  std::string what = "pieces";                     // for the report ("coin bags")
  std::string holder;                              // optional: checked only in scenes with this component (the set's manager)
};

struct Rules {
  std::string startType = "Player";  // the player's component; its object is where play starts
  int layouts = 1;                   // item layouts 0 .. layouts-1
  std::function<std::string(int)> kindName = [](int k) { return std::to_string(k); };
  std::vector<Gate> gates;
  std::vector<Collectable> collectables;
  std::vector<Target> targets;
  std::vector<LayoutSet> layoutSets;
  std::vector<std::pair<std::string, std::string>> openingMethods;  // {component, method}
  float reach = 1.2f;  // m (horizontal): how near the mesh must come to a thing to count as reached
  // For plans (PlanRoute):
  std::vector<int> opensWhenTaken;  // item kinds whose gate opens as the item is picked up, wherever it is
  std::string boardType;            // the component of a vehicle's get-in volume ("InOutManager")
};

/// One step of a play-through that the reachability graph allows.
struct PlanStep {
  enum class Act { Take, Use, Board };
  Act act = Act::Take;
  std::string path;  // the object's path: the item taken, the gate used, the vehicle's get-in volume
  int kind = -1;     // Take: the item's kind; Use: the kind used on the gate (-1: none, a lever)
};

struct Plan {
  std::vector<PlanStep> steps;  // empty with `error` set when the route cannot be done
  std::string error;
};

/// Checks scenes/NAME.json under `root` (the registry must hold every class the scene uses).
/// Returns the problems; empty when the scene is clean.
std::vector<std::string> CheckScene(const std::string& root, const std::string& name, const Rules& rules);
/// The same for scene text (`label` names it in the lines).
std::vector<std::string> CheckSceneText(const std::string& root, const std::string& text, const std::string& label,
                                        const Rules& rules);

/// The steps that escape by the vehicle at object path `vehicle` in item layout `layout`: the
/// items to take and the gates to open, each gate after everything it needs is in reach (items
/// behind locks after the items that open them), one item in the hand at a time (each taken
/// just before its gate), then the route's key taken and the vehicle boarded. The vehicle's
/// route is every hand-opened gate below it, and its key what the target (the engine) below it
/// needs. Gates off the route are opened only when the route needs what is behind them: first
/// those without which it cannot be done, then the ones that bring the most of what it needs
/// into reach.
Plan PlanRoute(const std::string& root, const std::string& name, const Rules& rules, int layout, const std::string& vehicle);

/// `dreadhouse --check-scene NAME`: registers the classes (engine and game), checks the scene and
/// prints each problem on its own line to stdout. 0 when clean, 1 otherwise.
int RunSceneCheck(const std::string& root, const std::string& name, void (*registerGameClasses)(), const Rules& rules);

}  // namespace dh::check
