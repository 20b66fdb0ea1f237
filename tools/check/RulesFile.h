#pragma once
// The rules of a scene as data: scenes/rules/NAME.json beside scenes/NAME.json. Its "check"
// member names the types the checker tracks; how a component of each type is read comes from
// the game's readers (wired in by the program, which knows the game's classes):
//
//   {"check": {
//      "start": "Player", "layouts": 3,
//      "gates": [{"type": "Lock", "byHand": true}, ...],    // each type with a gate reader
//      "collectables": ["Item", "Bullet"],                    // each with kind and layout readers
//      "targets": ["EngineTrigger"],
//      "layoutSets": [{"type": "Coin", "layouts": 4, "perLayout": 3, "what": "coin bags", "holder": "CoinManager"}],
//      "openingMethods": [["Door", "OpenDoor"], ...],
//      "opensWhenTaken": ["HelicopterManual"],               // kind names
//      "board": "InOutManager"}}
//
// Members left out keep the defaults of Rules; a member of the wrong kind, a type without its
// reader or an unknown kind name makes the whole file bad (one line saying which and where).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check/Rules.h"
#include "platform/Json.h"

namespace dh::check {

/// How the game's components are read, by component type.
struct Readers {
  struct GateReader {
    std::function<std::vector<int>(const Component*)> needs;
    std::function<std::vector<const SceneHook*>(const Component*)> opens;
    std::function<bool(const Component*)> startsOpen;  // may be empty
  };
  std::function<std::string(int)> kindName;  // an item kind's name; "" for a number that names none
  std::map<std::string, GateReader> gates;
  std::map<std::string, std::function<int(const Component*)>> kinds;    // collectables
  std::map<std::string, std::function<int(const Component*)>> layouts;  // collectables and layout sets
};

/// scenes/rules/NAME.json under `root`.
std::string RulesPath(const std::string& root, const std::string& scene);
/// The rules file as a document; false with `error` ("FILE: why") when it cannot be read or
/// is not JSON.
bool ReadRulesFile(const std::string& path, JsonValue& doc, std::string& error);
/// The checker's rules from the document's "check" member; false with `error` naming what is wrong.
bool ReadRules(const JsonValue& doc, const Readers& readers, Rules& out, std::string& error);

}  // namespace dh::check
