#pragma once
// The scene checker: reads a scene without running it and reports what would keep a player from
// finishing it, one line per problem:
//   - every reference or hook call that leads nowhere;
//   - every gate (a lock) whose item a layout lacks;
//   - every collectable (an item, ammunition) of a layout and every target (an engine volume)
//     that cannot be reached on the navigation mesh from the start, when only the gates whose
//     items were already reached are opened (so an item behind its own lock is found);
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
};

/// Checks scenes/NAME.json under `root` (the registry must hold every class the scene uses).
/// Returns the problems; empty when the scene is clean.
std::vector<std::string> CheckScene(const std::string& root, const std::string& name, const Rules& rules);
/// The same for scene text (`label` names it in the lines).
std::vector<std::string> CheckSceneText(const std::string& root, const std::string& text, const std::string& label,
                                        const Rules& rules);

/// `dreadhouse --check-scene NAME`: registers the classes (engine and game), checks the scene and
/// prints each problem on its own line to stdout. 0 when clean, 1 otherwise.
int RunSceneCheck(const std::string& root, const std::string& name, void (*registerGameClasses)(), const Rules& rules);

}  // namespace dh::check
