#pragma once
// The scene checker's table of a game: which component types are gates, collectables, targets
// and layout sets, and how each is read. The types and their numbers come from the scene's
// rules file (RulesFile.h); how a component of a type is read comes from the game's readers,
// which the program wires in (the checker itself knows no game class).
#include <functional>
#include <string>
#include <utility>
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

}  // namespace dh::check
