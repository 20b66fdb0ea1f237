#pragma once
// The game's side of the bot: the checker's table (its plan's graph) and the names a player
// reads off the screen. The names are the scene's: its rules file's "bot" member
// (scenes/rules/NAME.json, see check/RulesFile.h):
//
//   "bot": {"routes": {"boat": "Lake/Boathouse/Boat", ...},
//           "door": "Door", "enemy": "EnemyAI", "trap": "PictureFrame", "ladder": "Ladder",
//           "hiding": "HidingPlace", "hand": "PlayerSpawn/Player/CameraControl/CamPos/Hand",
//           "winPanel": "...", "lostPanel": "...", "dayPanel": "...", "dayText": "...", "controls": "...",
//           "interactLayers": [8, 9], "rayLength": 2, "hearing": 9, "sight": 20,
//           "steps": {"ZorvaStep": "Zorva", ...}, "chase": {"ZorvaChase": "Zorva", ...}, "noise": "GroundHit",
//           "weapon": "StunGun", "ammo": "Dart", "weaponRange": 8, "shotSpeed": 25, "gunHolds": 2,
//           "lookouts": [{"enemy": "Kettor", "door": "House/Upper/Corridor/MasterDoor", "wait": [-1.5, 0, -1.8]}, ...]}
#include <map>
#include <string>
#include <vector>

#include "check/Rules.h"
#include "platform/Json.h"

namespace dh::bot {

/// Where an enemy's first walk of a day comes into view, as the house is known by heart: the
/// doorway of its spawn's room, and a place to wait within a dart's range that looks at it.
struct Lookout {
  std::string enemy;
  std::string door;  // the door's object path: its doorway
  Vec3 wait;         // m from the doorway
};

struct BotRules {
  check::Rules check;                          // gates, items, targets: the plan's graph
  std::map<std::string, std::string> routes;   // route name -> the vehicle's object path
  std::string doorType = "Door";               // swung open with E on the way
  std::string enemyType;                       // what the bot keeps out of the sight of (empty: none)
  std::string trapType;                        // what it keeps clear of (a frame that falls at a touch)
  std::string ladderType = "Ladder";           // a way climbed with L
  std::string hidingType;                      // a wardrobe or a bed got into and out of with E
  float hearing = 9;                           // m within which an enemy's steps make it hide
  float sight = 20;                            // m, how far a figure shows in the dark
  std::map<std::string, std::string> steps;    // the sound of an enemy's steps -> which enemy they are
  std::map<std::string, std::string> chase;    // the growl of an enemy on a chase -> which enemy it is
  std::string noise;                           // the sound of a thing that falls (a decoy that lands)
  std::string weapon;                          // the kind of the gun it carries (empty: none)
  std::string ammo;                            // the name its darts go by, numbered from 1 ("Dart1")
  float weaponRange = 10;                      // m, how far off it fires at an enemy
  float shotSpeed = 25;                        // m/s, how fast a dart leaves the gun
  float gunHolds = 2;                          // darts the gun takes at once
  std::vector<Lookout> lookouts;               // where it lies in wait at a day's start, in order
  std::string handPath;                        // the hand: its shown child is the item held
  std::string winPanel, lostPanel, dayPanel;   // object paths of the screen's panels
  std::string dayText;                         // the day title card's text ("Day 2")
  std::string controls;                        // the on-screen controls: gone while the game holds the player (a capture)
  int interactMask = 0;                        // layers the interaction ray sees
  float rayLength = 2;                         // m, the interaction ray's length
};

struct BotOptions {
  std::string scene = "GameScene";
  std::string route;          // a key of BotRules::routes
  bool skilled = true;        // uses its tools (naive: the four below switched off, see SetSkill)
  bool enemiesOn = true;      // the level of play chosen has enemies in the house
  // A skilled bot's tools and senses, each one switched off alone to see what it brings
  // (--bot-without); naive switches off the tools (hiding, weapons, decoys, shutting doors).
  bool hiding = true;         // gets into wardrobes and under beds
  bool weapons = true;        // takes the guns and fires at an enemy that comes on
  bool decoys = true;         // throws a spare item away from its way to draw an enemy off
  bool shutDoors = true;      // shuts a door behind it against an enemy heard in the room it left
  bool hearing = true;        // listens to the steps (else only what it sees warns it)
  float giveUpAfter = 1800;   // s of game time
};

/// The switches --bot-without names, in the order a table lists them.
inline constexpr const char* kBotSwitches[] = {"hiding", "weapons", "decoys", "shutdoors", "hearing"};

/// Skilled, or naive: the same bot with its tools switched off (hiding, weapons, decoys,
/// shutting doors); its senses stay.
void SetSkill(bool skilled, BotOptions& options);
/// Switches off each of the bot's tools and senses named in `list` (comma-separated names of
/// kBotSwitches; "" names none); false with `error` naming one that is none of them.
bool SwitchOff(const std::string& list, BotOptions& options, std::string& error);
/// The names of the switches that are off, comma-separated ("" when all are on).
std::string SwitchedOff(const BotOptions& options);

/// The bot's names from the rules document's "bot" member (`check` is kept as given); false
/// with `error` naming the member that is wrong.
bool ReadBotRules(const JsonValue& doc, const check::Rules& check, BotRules& out, std::string& error);

}  // namespace dh::bot
