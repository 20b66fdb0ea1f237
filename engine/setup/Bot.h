#pragma once
// The bot: plays a level through the same input layer as a person (the joystick, look motion,
// the keys of the key table) and escapes by one of its vehicles.
//
// What it knows is what a player knows: the level's layout as data (which the scene checker's
// reachability graph turns into a plan: the items to take and the gates to open, in an order
// that works), its own place and view, what lies in front of it (the interaction ray, the
// way a crosshair shows it), whether a door stands open, what it holds (the hand model shown)
// and the panels on the screen (the day's title card, game over, the win). Paths come from the
// navigation mesh; ladders are climbed with L, vents crawled with E, doors opened with E.
//
// Log lines, one per step ("bot: walking to CrowBar at (x, y, z)", "bot: took CrowBar",
// "bot: unlocked ...", "bot: captured (day 2)"), and a summary:
//   bot: won by boat in 312.4 s game time, 0 captures
//   bot: lost by boat (REASON) after 900.0 s game time, 3 captures
// A bot that makes no progress re-plans its walk; after a limit it gives up (a loss).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/setup/SceneCheck.h"
#include "platform/Math.h"

namespace dh {

class CameraController;
class Collider;
class SceneObject;

/// The game's side of the bot: the checker's table and the names a player reads off the screen.
struct BotRules {
  check::Rules check;                          // gates, items, targets: the plan's graph
  std::map<std::string, std::string> routes;   // route name -> the vehicle's object path
  std::string doorType = "Door";               // swung open with E on the way
  std::string enemyType;                       // what the bot keeps out of the sight of (empty: none)
  std::string trapType;                        // what it keeps clear of (a frame that falls at a touch)
  std::string ladderType = "Ladder";           // a way climbed with L
  std::string hidingType;                      // a wardrobe or a bed got into and out of with E
  std::function<std::optional<Vec3>(const SceneObject*)> hidingFront;  // where one stands to get in
  std::function<bool()> hiding;                // the view is inside a hiding place ("Get out" shown)
  float hearing = 9;                           // m within which an enemy's steps are heard
  std::string handPath;                        // the hand: its shown child is the item held
  std::string winPanel, lostPanel, dayPanel;   // object paths of the screen's panels
  std::string dayText;                         // the day title card's text ("Day 2")
  int interactMask = 0;                        // layers the interaction ray sees
  float rayLength = 2;                         // m, the interaction ray's length
};

struct BotOptions {
  std::string scene = "GameScene";
  std::string route;          // a key of BotRules::routes
  float giveUpAfter = 1800;   // s of game time
};

class Bot final : public EngineSystem {
 public:
  Bot(std::string root, BotRules rules, BotOptions options);
  ~Bot() override;

  void EndFrame() override;

  bool finished() const { return finished_; }
  bool won() const { return won_; }
  /// Ends a run that is still going (its time is up): the summary line, a loss.
  void Finish(const std::string& reason);

 private:
  struct Link;
  enum class Phase { Start, Step, Walk, Climb, Aim, Await, Board, Hide, Hidden, Done };

  bool Setup();
  void NextStep();
  void BeginWalk(Vec3 goal, float reach, const std::string& what);
  void Walk();
  void Steer(Vec3 toward, float speed);
  void Look(float yaw, float pitch);
  Vec3 AroundLeaves(Vec3 next, SceneObject** leaf);
  bool CloseLeafInTheWay();
  void ShutLeaf(SceneObject* door, const std::string& why, const std::string& said);
  bool PathCrosses(const SceneObject* leaf) const;  // degrees: turns the view toward these angles
  void PlanLegs();
  bool OpenDoorAhead();
  bool CloseDoorBehind();
  void Aim(SceneObject* target, Vec3 point, int key, const std::string& why);
  void AimTick();
  void AwaitTick();
  void BoardTick();
  void Stuck(const std::string& what);
  void Win();
  void Lose(const std::string& reason);
  void Summary(bool won, const std::string& reason);
  void WatchScreen();
  SceneObject* EnemyInSight(float within) const;
  bool WatchEnemies();
  void HideTick();
  bool Retreat(SceneObject* enemy);
  bool HideInside(SceneObject* enemy);
  void HiddenTick();
  SceneObject* EnemyHeard() const;

  Vec3 Eye() const;
  Vec3 Feet() const;
  int HeldKind() const;
  bool Shown(const std::string& path) const;
  SceneObject* ObjectAt(const std::string& path) const;
  SceneObject* LiveItemOfKind(int kind) const;
  bool GateOpen(SceneObject* gate) const;
  std::string Where(Vec3 p) const;

  std::string root_;
  BotRules rules_;
  BotOptions options_;
  check::Plan plan_;
  size_t step_ = 0;
  Phase phase_ = Phase::Start;
  bool finished_ = false, won_ = false;
  int layout_ = -1;
  int captures_ = 0;
  bool dayShown_ = true;  // the first day's card is up at the start
  double startTime_ = 0;

  SceneObject* player_ = nullptr;
  CameraController* camera_ = nullptr;
  SceneObject* eye_ = nullptr;
  std::vector<Link> links_;
  std::vector<SceneObject*> doors_;
  std::vector<SceneObject*> enemies_;
  std::vector<SceneObject*> traps_;
  std::vector<SceneObject*> hidingPlaces_;
  std::map<const SceneObject*, double> doorTried_;  // when E last went to each door
  SceneObject* closeBehind_ = nullptr;  // the door last opened on the way: shut once through it
  float closeSide_ = 0;                 // which side of its doorway the bot opened it from
  SceneObject* detour_ = nullptr;  // the open leaf the walk goes round
  SceneObject* rounding_ = nullptr;  // ... and the one whose end it is rounding now
  int roundingStage_ = 0;
  float roundingSide_ = 1;
  double roundingUntil_ = 0;

  // The walk under way.
  Vec3 goal_{};
  float reach_ = 1;
  std::string goalName_;
  std::vector<Vec3> corners_;
  std::optional<size_t> viaLink_;   // the way the current leg ends at (else the goal)
  double nextPath_ = 0;             // when to ask for the path again
  double progressAt_ = 0;           // when the distance left last shrank enough
  float bestLeft_ = 1e9f;
  int stuck_ = 0;                   // re-plans in this step
  double backOffUntil_ = 0;
  Vec3 lastFeet_{};
  double stepStarted_ = 0;
  size_t stepEntered_ = size_t(-1);

  // Aiming and the key after it.
  SceneObject* aimTarget_ = nullptr;
  Vec3 aimPoint_{};
  int aimKey_ = 0;
  int aimedFrames_ = 0;
  int aimTries_ = 0;
  double aimStarted_ = 0;
  std::string aimWhy_;
  double awaitUntil_ = 0;
  int heldBefore_ = -1;
  double boardAt_ = 0;
  std::function<void()> onArrive_;  // at the walk's end
  std::function<bool()> done_;      // the effect the key should have
  std::function<void()> onDone_;    // once it had it

  // Keeping out of sight: where it has been, where it hides, since when nothing is in sight.
  std::vector<Vec3> trail_;
  double trailAt_ = 0;
  Vec3 hideAt_{};
  double hideStarted_ = 0, lastSeen_ = 0;
  double hideCheck_ = 0, hideProgressAt_ = 0;  // when to look for a spot further back; when it last got nearer
  float hideBest_ = 0;
  int hides_ = 0;            // in this step
  std::string hidingFrom_;
  int boardTries_ = 0;
  // In a hiding place: since when, and when an enemy's steps were last heard.
  bool goingIn_ = false;      // on the way to a hiding place: no turning back for the sight of one
  SceneObject* hidingIn_ = nullptr;
  double hiddenAt_ = 0, lastHeard_ = 0;
};

}  // namespace dh
