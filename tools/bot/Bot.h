#pragma once
// The bot: plays a level through the same input layer as a person (the joystick, look motion,
// the keys of the key table) and escapes by one of its vehicles.
//
// What it knows is what its senses give it (BotSenses.h): the level's layout as data (which the
// scene checker's reachability graph turns into a plan for each item layout: the items to take
// and the gates to open, in an order that works), its own place and view, what the camera shows
// (the items, which tell the layout in play, and the enemies in view), what it hears (a sound's
// direction and loudness), what lies in front of it (the interaction ray, the way a crosshair
// shows it), whether a door stands open, what it holds (the hand model shown) and the panels on
// the screen. Of the enemies it remembers where it last saw or heard each, and when. Paths come
// from the navigation mesh; ladders are climbed with L, vents crawled with E, doors opened with E.
//
// Log lines, one per step ("bot: walking to CrowBar at (x, y, z)", "bot: took CrowBar",
// "bot: unlocked ...", "bot: captured (day 2)"). The run's end is the game's: the program
// hands the bot the game's verdict (GameSaid) and the bot repeats it in its summary:
//   bot: the game says "win: the player escaped on day 1"
//   bot: won by boat in 312.4 s game time, 0 captures
//   bot: lost by boat after 900.0 s game time, 3 captures
// A bot that makes no progress re-plans its walk; after a limit it gives up (a loss, with no
// word from the game).
//
// The bot's code by concern: Bot.cpp (setting up, the plan's steps, the screen, the run),
// BotWalk.cpp (legs over the mesh and the ways, steering), BotDoors.cpp (door leaves on the
// way), BotAim.cpp (the crosshair and the key), BotHide.cpp (keeping out of sight), BotWeapon.cpp
// (the stun gun: arming, aiming a dart, telling a stun, taking the gun back), BotDecoy.cpp (thrown
// items).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bot/BotRules.h"
#include "bot/BotSenses.h"
#include "check/Rules.h"
#include "check/Stage.h"

namespace dh::bot {

class Bot {
 public:
  /// `stage` plans the route (it reads the scene file under `root`); `senses` and `hands` are
  /// the bot's on the live game. All three outlive the bot.
  Bot(const check::SceneStage& stage, BotSenses& senses, BotHands& hands, std::string root, BotRules rules, BotOptions options);
  ~Bot();

  /// The bot's turn, at the end of every frame: it reads the screen and sets the inputs of the next frame.
  void EndFrame();

  bool finished() const { return finished_; }
  /// The game's verdict, read by the program: `won` with the game's words for it ("win: the
  /// player escaped on day 1", "game over on day 5"). The bot stops and writes its summary.
  void GameSaid(bool won, const std::string& said);
  /// Ends a run the game has given no verdict on (the time is up, the bot gave up): a loss.
  void Finish(const std::string& reason);

 private:
  struct Link {
    Thing from = nullptr;  // where the way starts (a ladder's volume, a vent's grille)
    Vec3 start, end;       // m, feet positions at either end
    int key = 0;           // L: stand in the volume; E: look at `from`
    std::string name;
  };
  enum class Phase { Start, Step, Walk, Climb, Aim, Await, Board, Hide, Hidden, Shoot, Throw, Ambush, Done };
  /// What it remembers of an enemy: where it last saw it (and which way it faced) and when,
  /// and where its steps last seemed to come from (the direction heard, the distance by their
  /// loudness) and when.
  struct Known {
    std::string name;
    Vec3 seen{}, facing{0, 0, 1};
    Vec3 moving{};  // m/s over the ground, as its sightings show it moving
    double seenAt = -1e9;
    float seenDistance = 1e9f;
    Vec3 heard{};
    double heardAt = -1e9;
    float heardDistance = 1e9f;
    bool heardAcross = false;  // the steps came through a floor (overhead or underfoot)
    double downUntil = 0;  // seen knocked down: no danger until about then
    double chasingAt = -1e9;  // when its growl (it is on a chase) was last heard
  };

  // Bot.cpp: setting up, the steps, the screen
  bool Setup();
  bool FindWays();
  void NextStep();
  void TakeStep(const check::PlanStep& s, Thing obj, const std::string& kind);
  void UseStep(const check::PlanStep& s, Thing obj, const std::string& kind);
  void BoardStep(const check::PlanStep& s, Thing obj);
  void BoardTick();
  void WatchScreen();
  void LearnLayout();
  void TakePlan(int layout, const std::string& why);
  void RuleOut(int layout, const std::string& what);
  void Lose(const std::string& reason);
  void Summary(bool won);
  Vec3 Feet() const;
  int HeldKind() const;
  bool Shown(const std::string& path) const;
  bool GateOpen(Thing gate) const;
  std::string Where(Vec3 p) const;
  std::string DoorName(Thing leaf) const;
  std::string PlaceName(Thing place) const;

  // BotWalk.cpp: walking
  void BeginWalk(Vec3 goal, float reach, const std::string& what);
  void PlanLegs();
  void Walk();
  bool ArriveAtLeg(Vec3 feet, double now);
  void ClimbTick();
  void Steer(Vec3 toward, float speed);
  void Stick(float dx, float dz, float speed);
  void Look(float yaw, float pitch);
  void Stuck(const std::string& what);
  void WalkOn();
  bool ControlsGone() const;
  bool Blocked(Vec3 feet, Vec3 toward, double now);
  float SideWithRoom(float dx, float dz) const;
  bool ClearAhead(float dx, float dz, float angle) const;

  // BotDoors.cpp: door leaves on the way
  Vec3 AroundLeaves(Vec3 next, Thing* leaf);
  bool OpenDoorAhead();
  bool CloseDoorBehind();
  bool CloseLeafInTheWay();
  void ShutLeaf(Thing door, const std::string& why, const std::string& said);
  bool PathCrosses(Thing leaf) const;
  Vec3 LeafTip(Thing door) const;
  std::optional<Vec3> SeenPartOf(Thing door) const;

  // BotAim.cpp: aiming
  void Aim(Thing target, Vec3 point, int key, const std::string& why);
  void AimTick();
  void AwaitTick();

  // BotHide.cpp: watching, listening and keeping out of sight
  void Sense();
  bool StandsItsGround() const;  // the loaded gun in the hand: no hiding, no falling back
  const Known* EnemyInSight(float within) const;
  const Known* EnemyHeard() const;
  bool Chased() const;
  bool WatchEnemies();
  void HideTick();
  bool Retreat(const Known& enemy);
  bool HideInside(const Known& enemy, Vec3 them);
  void HiddenTick();

  // BotWeapon.cpp: the stun gun
  void ArmSteps();
  bool Rearm();
  bool LeaveWeaponStep(const std::string& what);
  bool TakeBack(Thing gun, Vec3 from, Vec3 next, float dartDetour, float out);
  float WayLength(Vec3 from, Vec3 to) const;
  bool FireAt(const Known& enemy);
  void ShootTick();
  void WatchShot(Known& enemy);
  Vec3 ShotAim(const Known& enemy, float& flight) const;
  Vec3 Muzzle() const;
  float CrosshairDistance(Vec3 direction) const;

  // BotAmbush.cpp: lying in wait at a day's start
  void PlanAmbushes();
  bool Ambush();
  void AmbushTick();

  // BotDecoy.cpp: thrown items
  bool SpareHeld() const;
  bool DecoyOnTheWay();
  bool ThrowFrom(Vec3 feet);
  void ThrowTick();

  const check::SceneStage& stage_;
  BotSenses& senses_;
  BotHands& hands_;
  std::string root_;
  BotRules rules_;
  BotOptions options_;
  check::Plan plan_;
  std::map<int, check::Plan> plans_;  // the route in each layout
  std::vector<bool> ruledOut_;        // layouts an empty spot showed are not in play
  bool layoutKnown_ = false;          // an item of the layout was seen
  double layoutLookAt_ = 0;           // when to look for items again
  std::map<std::string, Thing> itemsSeen_;  // the last item of each kind seen
  std::map<Thing, std::pair<Vec3, double>> seenWhere_;  // where and when each item was seen last
  std::map<Thing, double> loadedAt_;        // when each dart was last loaded into the gun
  size_t step_ = 0;
  Phase phase_ = Phase::Start;
  bool finished_ = false, won_ = false, gaveUp_ = false;
  std::string gaveUpWhy_;
  int layout_ = -1;
  int captures_ = 0;
  int stuns_ = 0, decoys_ = 0, hidings_ = 0;  // over the run
  double getOutAt_ = 0;    // when to press E again to leave a hiding place
  double tookAt_ = 0;      // when it last took something
  bool armed_ = false;     // the weapon's steps are in the plan
  size_t rearmedAt_ = size_t(-1);  // the step it last thought of going back for the gun before
  bool rearmDay_ = false;          // a day began anew: the gun again, if the hand is empty
  bool takeBackDarts_ = false;     // an enemy was stunned: the dart on its head
  double stunnedAt_ = -1e9;        // when the last stun was seen
  std::vector<int> ambushes_;      // the lookouts still to wait at this day
  std::string ambushTarget_;
  Vec3 ambushLook_{};
  double ambushUntil_ = 0;
  int darts_ = 0;          // loaded in the gun in the hand
  std::string target_;     // the enemy it fires at
  double shootStarted_ = 0, firedAt_ = 0;
  float flight_ = 0;       // s the dart should take to strike
  float firedFrom_ = 0;    // m, the distance it fired from
  // A throw under way: the kind in the hand, which way it turns, since when.
  int throwHeld_ = -1;
  float throwYaw_ = 0;
  bool throwPressed_ = false;
  double throwStarted_ = 0, decoyCheck_ = 0;
  bool dayShown_ = true;  // the first day's card is up at the start
  double startTime_ = 0;

  Thing player_ = nullptr;
  std::vector<Link> links_;
  std::vector<Thing> doors_;
  bool enemiesOn_ = false;          // the house has enemies (the rules name their kind)
  std::map<std::string, Known> known_;
  double lookAround_ = 0;           // turning on the spot at the start, to see the room
  double glanceUntil_ = 0;          // looking toward a sound instead of along the way, until then
  float glanceYaw_ = 0;
  std::vector<Thing> traps_;
  std::vector<Thing> hidingPlaces_;
  std::map<Thing, double> doorTried_;  // when E last went to each door
  Thing closeBehind_ = nullptr;  // the door last opened on the way: shut once through it
  float closeSide_ = 0;          // which side of its doorway the bot opened it from
  Thing detour_ = nullptr;       // the open leaf the walk goes round
  Thing rounding_ = nullptr;     // ... and the one whose end it is rounding now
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
  // Feeling the way: where the feet were when last checked for moving, and a step aside from
  // something the body ran into (which way, until when; then kept to that side past it).
  Vec3 movedFrom_{};
  double movedCheck_ = 0;
  Vec3 aside_{}, asideFrom_{}, blockedWay_{};
  double asideUntil_ = 0;
  int asideTry_ = 0;  // the next way round to try
  Vec3 bump_{};
  Vec3 bumpSide_{};
  double bumpUntil_ = 0;
  double stepStarted_ = 0;
  size_t stepEntered_ = size_t(-1);

  // Aiming and the key after it.
  Thing aimTarget_ = nullptr;
  Vec3 aimPoint_{};
  int aimKey_ = 0;
  int aimedFrames_ = 0;
  int aimTries_ = 0;
  bool twinAimed_ = false;   // the key went to a twin of the target (one of the same name lying with it)
  Thing missing_ = nullptr;  // the item aimed at: where the plan has it, if the layout is right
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
  Thing hidingIn_ = nullptr;
  double hiddenAt_ = 0, lastHeard_ = 0;
  float nearestHeard_ = 1e9f;  // m, the nearest the steps came while inside
  bool fading_ = false;        // the steps last heard were farther than that: going away
};

}  // namespace dh::bot
