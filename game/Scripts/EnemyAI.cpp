/*
 * Runs one enemy as a state machine split over two callbacks. The fixed step casts the sight ray
 * and decides on chase, lost sight or attack; the frame step then moves the agent and counts down
 * the timer of the state it finds. Most changes go through SetState, which refills the timer, logs
 * and sends a destination, while chase and attack write both state fields directly. Noises, shots
 * and the respawn event arrive from outside and cut into the same machine. initialise must run
 * after the agent and animator are looked up, and runs again on each respawn.
 */
#include "Scripts/EnemyAI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Scripts/Bullet.h"
#include "Scripts/Door.h"
#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Random.h"

namespace dh {

namespace {

constexpr Color kGizmoYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

// Two decimals per axis, for log lines. Coordinates too long for the buffer are cut short by
// snprintf instead of overrunning it.
std::string Coords(Vec3 p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z));
  return buf;
}

std::string Number(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(f));
  return buf;
}

// A vector too short to have a direction becomes exactly zero, which Cast refuses, so a target
// sitting on the head never causes a division by almost nothing.
Vec3 Direction(Vec3 d) { return d.Length() < 0.00001f ? Vec3{} : d.Normalized(); }

// Angle in degrees from the dot product: (1,0,0) and (1,0,1) give 1 / 1.414 = 0.707, so 45.
// Rounding can push the quotient just past 1, where acos returns NaN, hence the clamp. A
// zero-length vector yields 0, which counts as straight ahead.
float AngleBetween(Vec3 a, Vec3 b) {
  float lengths = a.Length() * b.Length();
  if (lengths < 1e-15f) return 0;
  return std::acos(std::clamp(Dot(a, b) / lengths, -1.0f, 1.0f)) * kRadToDeg;
}

}  // namespace

const char* EnemyAI::StateName(State s) {
  switch (s) {
    case State::Idle: return "Idle";
    case State::Chase: return "Chase";
    case State::ChaseAfterLostSight: return "ChaseAfterLostSight";
    case State::Wander: return "Wander";
    case State::Patrol: return "Patrol";
    case State::Chocked: return "Chocked";
    case State::Attack: return "Attack";
  }
  return "?";
}

// ---- set-up ----

void EnemyAI::OnFirstFrame() {
  GameManager* gm = GameManager::Instance();
  if (gm)
    for (const Ref<EnemyAI>& e : gm->enemies)
      if (e && e.get() != this) otherEnemy = e.get();  // empty entries are skipped; the last one wins
  if (UIManager* ui = UIManager::Instance()) ui->OnRespawn.Subscribe([this] { respawn(); }, this);
  if (gm) gm->OnSoundTrigger.Subscribe([this](Vec3 p) { AIHearingSound(p); }, this);
  Player* player = gm ? gm->player.get() : nullptr;
  if (player) {
    auto* rig = player->FindBelow<CameraController>(true);
    // Sight and homing aim at the camera rig, or at the player's own transform if there is no rig.
    // With no player the target stays null and OnFixedStep skips sight altogether.
    target = rig ? rig->transform() : player->transform();
    AttackCamera = player->AttackedCamera;
  }
  navMeshAgent = Get<NavAgent>();
  animator = Get<Animator>();
  if (!navMeshAgent) Log::Error("EnemyAI on '" + sceneObject()->path() + "' has no NavAgent: it cannot move");
  if (!ZorvasHead) Log::Error("EnemyAI on '" + sceneObject()->path() + "' has no ZorvasHead: it neither sees nor opens doors");
  if (!WayPointParent || WayPointParent->numChildren() == 0) {
    Log::Error("No wayPoints Found");
  } else {
    // waypointIndex counts in this child order.
    for (Transform* child : WayPointParent->children()) waypoints.push_back(child);
  }
  initialise();
}

// Shared by the first frame and respawn. With the default maxIdleTime of 5 the enemy idles 10 s
// here before its first patrol.
void EnemyAI::initialise() {
  SetAgentSpeed(WalkSpeed);
  if (animator) animator->SetTrigger("Start");
  gizmosColor = kGizmoYellow;
  SetState(State::Idle, idletime, maxIdleTime * 2, transform()->position(), "spawned");
  if (navMeshAgent) {
    navMeshAgent->drivesPosition = true;
    navMeshAgent->drivesRotation = true;
  }
}

void EnemyAI::SetAgentSpeed(float s) {
  if (navMeshAgent) navMeshAgent->speed = s;
}

// ---- states ----

void EnemyAI::LogState(State to, const std::string& why) {
  // The machine starts in Attack only so that the first set-up applies in full: say "starts".
  std::string from = loggedAny_ ? std::string(StateName(logged_)) + " -> " : std::string("starts in ");
  Log::Info("enemy '" + sceneObject()->name + "': " + from + StateName(to) + (why.empty() ? "" : " (" + why + ")"));
  // Kept apart from currentstate because AIHearingSound overwrites that with Idle before its
  // change; the log still names the state the enemy really left.
  logged_ = to;
  loggedAny_ = true;
}

// Returns the countdown belonging to a state. Idle and Wander share idletime, which works because
// only one of them is current at a time; Chase and Attack have no countdown.
float EnemyAI::getcurrentstatetimer(State s) const {
  switch (s) {
    case State::Idle:
    case State::Wander: return idletime;
    case State::ChaseAfterLostSight: return losttime;
    case State::Patrol: return waypointpause;
    case State::Chocked: return outTime;
    case State::Chase:
    case State::Attack: return 0;
  }
  return 0;
}

// `timer` must be the member that getcurrentstatetimer returns for `newstate`. Then asking for the
// current state again writes the timer back onto itself: the countdown goes on, and neither the
// log nor the destination changes. Only a real change refills the timer and sends the agent off.
void EnemyAI::SetState(State newstate, float& timer, float maxtime, Vec3 destination, const std::string& why) {
  if (newstate == currentstate) {
    timer = getcurrentstatetimer(newstate);
  } else {
    timer = maxtime;
    LogState(newstate, why);
    state = newstate;
    currentstate = newstate;
    SetDestination(destination);
  }
  if (newstate != State::Wander && animator) animator->SetBool("IsWandering", false);
}

// An agent that is absent or not running is left alone and the call returns false. Clearing
// `halted` first lets a stopped agent move again.
bool EnemyAI::SetDestination(Vec3 destination) {
  if (!navMeshAgent || !navMeshAgent->isRunning()) return false;
  navMeshAgent->halted = false;
  return navMeshAgent->SetDestination(destination);
}

bool EnemyAI::HasArrived() const {
  // Without an agent the enemy counts as arrived, so patrol keeps running its pauses instead of
  // waiting for a walk that cannot happen.
  if (!navMeshAgent) return true;
  // While a path is still being planned the enemy has not arrived, whatever distance is reported,
  // so the pause does not start early.
  if (navMeshAgent->planning()) return false;
  return navMeshAgent->distanceLeft() <= StoppingDistance;
}

void EnemyAI::SawPlayerHide(HidingPlace* place) {
  hidingPlaceSeen = place;
  // The time limit in SeekHidingPlace starts afresh for each sighting.
  seeking_ = 0;
}

// While this returns true, OnFrame skips the state switch, so the state's timer stands still
// during the run. The goal is dropped once the player has left the place, or when the enemy is
// stunned or attacking.
bool EnemyAI::SeekHidingPlace() {
  HidingPlace* place = hidingPlaceSeen.get();
  if (!place) return false;
  if (!place->PlayerInside() || currentstate == State::Chocked || currentstate == State::Attack) {
    hidingPlaceSeen = nullptr;
    return false;
  }
  Vec3 here = transform()->position();
  Vec3 goal = place->OutSpot ? place->OutSpot->position() : place->transform()->position();
  // Heights are levelled so that only the distance along the floor counts against OpenDistance; a
  // spot set higher or lower than the enemy can still be reached.
  goal.y = here.y;
  if ((goal - here).SqrLength() < place->OpenDistance * place->OpenDistance) {
    hidingPlaceSeen = nullptr;
    SetDestination(here);  // stands where it is: the player comes out in front of it
    place->OpenBy(this);
    return false;
  }
  // A hiding place it cannot get to (a door locked on the way) is given up after a while.
  seeking_ += Clock::FrameTime();
  if (seeking_ > 20) {
    Log::Info("enemy '" + sceneObject()->name + "' cannot reach '" + place->sceneObject()->path() + "' and gives up");
    hidingPlaceSeen = nullptr;
    return false;
  }
  SetAgentSpeed(RunSpeed);
  SetDestination(goal);
  return true;
}

// The voice and the walk blend are updated after the state step, also while the enemy runs to a
// hiding place.
void EnemyAI::OnFrame() {
  float dt = Clock::FrameTime();
  if (!SeekHidingPlace()) switch (state) {
    case State::Idle:
      if (idletime > 0) {
        idletime -= dt;
      } else {
        // With no waypoints the enemy stands guard where it is.
        Vec3 goal = waypoints.empty() ? transform()->position()
                                      : waypoints[size_t(std::clamp<int32_t>(waypointIndex, 0, int32_t(waypoints.size()) - 1))]->position();
        SetState(State::Patrol, waypointpause, WaypointPauseDuration, goal,
                 waypoints.empty() ? "idle over, no waypoints: standing guard" : "idle over, to waypoint " + std::to_string(waypointIndex));
      }
      break;
    case State::Chase:
      // Sets the flag that LostSight requires, so only an enemy that has really been chasing can
      // go on to homing. Chase has no timer and ends from outside: by LostSight, an attack, a hit
      // or a respawn.
      PlayerInSight = true;
      if (target) lastRecordedPosition = target->position();
      SetAgentSpeed(RunSpeed);
      SetDestination(lastRecordedPosition);
      break;
    case State::ChaseAfterLostSight:
      SetAgentSpeed(RunSpeed);
      if (losttime > 0) {
        // Homing follows the player's real position until losttime runs out, not just the spot
        // where they were last seen.
        if (target) lastRecordedPosition = target->position();
        losttime -= dt;
        SetDestination(lastRecordedPosition);
      } else {
        SetState(State::Wander, idletime, maxIdleTime, transform()->position(), "lost the player");
      }
      break;
    case State::Wander:
      SetAgentSpeed(WalkSpeed);
      if (animator) animator->SetBool("IsWandering", true);
      if (idletime >= 0) {
        idletime -= dt;
      } else {
        // Its own position as the goal makes the enemy arrive at once, so it waits out one
        // waypoint pause and then draws a waypoint.
        SetState(State::Patrol, waypointpause, WaypointPauseDuration, transform()->position(), "search over");
        if (animator) animator->SetBool("IsWandering", false);
      }
      break;
    case State::Patrol:
      // Noises and waypoints are handled alike: on arrival the enemy pauses, then moves on to a
      // drawn waypoint.
      if (HasArrived()) PauseThenPickWaypoint(dt);
      else SetAgentSpeed(WalkSpeed);
      break;
    case State::Chocked:
      if (outTime > 0) {
        outTime -= dt;
      } else {
        Log::Info("enemy '" + sceneObject()->name + "': gets up after the stun");
        respawn();
      }
      break;
    case State::Attack:
      FollowAttackCamera(dt);
      break;
  }
  UpdateChaseVoice();
  UpdateSpeedParameter();
}

// On a round, at a waypoint: wait out the pause, then walk to another waypoint drawn at random.
void EnemyAI::PauseThenPickWaypoint(float dt) {
  if (waypointpause > 0) {
    waypointpause -= dt;
    return;
  }
  // Refilled before the next walk, so the pause is full on arrival. With no waypoints the
  // countdown simply repeats on the spot.
  waypointpause = WaypointPauseDuration;
  if (waypoints.empty()) return;
  int32_t n = int32_t(waypoints.size());
  // The redraw loop needs two or more waypoints; with one, every draw would equal the current
  // index and it would never end. With 3 waypoints and index 1, a draw of 1 is thrown back and 0
  // or 2 is kept.
  if (n >= 2) {
    int32_t next = waypointIndex;
    while (next == waypointIndex) next = Random::Between(0, n);
    waypointIndex = next;
  } else {
    waypointIndex = 0;  // one waypoint: keep coming back to it
  }
  if (Transform* wp = waypoints[size_t(waypointIndex)].get()) {
    Log::Info("enemy '" + sceneObject()->name + "': patrolling to waypoint " + std::to_string(waypointIndex) +
              " '" + wp->name() + "'");
    SetDestination(wp->position());
  }
}

// During an attack the capture camera swings toward the enemy's attack-camera mark.
void EnemyAI::FollowAttackCamera(float dt) {
  if (!AttackCamera || !AtackCamTarget) return;
  Transform* cam = AttackCamera->transform();
  // Share of the remaining way covered this frame: at CamRotSpeed 20 a frame of 1/60 s covers a
  // third, and one of 0.05 s or longer lands on the mark. The clamp prevents overshoot.
  float t = std::clamp(CamRotSpeed * dt, 0.0f, 1.0f);
  cam->SetRotation(Slerp(cam->rotation(), AtackCamTarget->rotation(), t));
  cam->SetPosition(Lerp(cam->position(), AtackCamTarget->position(), t));
}

// The figure's walk blend follows the agent's speed over the ground, as a share of its set speed.
void EnemyAI::UpdateSpeedParameter() {
  if (!animator) return;
  float speed = navMeshAgent ? navMeshAgent->speed : 0;
  float ratio = 0;
  // Both speeds are squared, which saves a root but bends the scale: moving at 1 m/s with a set
  // speed of 2 gives 0.25, not 0.5. The test on speed avoids dividing by zero.
  if (navMeshAgent && speed > 0) ratio = navMeshAgent->velocity().SqrLength() / (speed * speed);
  animator->SetFloat("Speed", ratio);
}

void EnemyAI::UpdateChaseVoice() {
  AudioSource* voice = ChaseVoice.get();
  if (!voice) return;
  bool chasing = state == State::Chase || state == State::ChaseAfterLostSight;
  // Play is called only when the voice is silent, otherwise it would restart on every frame.
  if (chasing && !voice->isPlaying()) voice->Play();
  if (!chasing && voice->isPlaying()) voice->Stop();
}

// ---- perception ----

bool EnemyAI::Cast(Vec3 origin, Vec3 direction, float length, RayHit& hit) const {
  if (direction == Vec3{}) return false;
  // The first foreign hit is taken, so the result is the nearest one only as long as CastRayAll
  // lists hits by distance.
  for (const RayHit& h : CastRayAll(origin, direction, length, LayerBits::kRayDefault)) {
    // The head sits inside the enemy's own body: its colliders are not in the way.
    if (h.sceneObject && h.sceneObject->transform()->IsBelow(transform())) continue;
    if (h.collider && h.collider->transform()->IsBelow(transform())) continue;
    hit = h;
    return true;
  }
  return false;
}

void EnemyAI::OnFixedStep() {
  if (!ZorvasHead) return;
  Vec3 H = ZorvasHead->position();
  // A stunned enemy does not look, nor does either enemy while isinAttack is set. The ray goes
  // toward the player whichever way the head faces; the viewing angle is checked afterwards.
  if (currentstate != State::Chocked && !isinAttack && target) {
    Vec3 T = target->position();
    Vec3 D = T - H;
    RayHit hit;
    bool reached = Cast(H, Direction(D), MaxSightDistance, hit);
    bool reachesPlayer = reached && hit.sceneObject->Get<Player>();
    if (HidingPlace::Occupied()) {
      // A hidden player's body is out of the physics world: the ray reaches the player when
      // nothing lies between the head and the view (an open door, a bed seen from below).
      float length = D.Length();
      // A hit within 5 cm of the view still counts as reaching it: at a length of 5 m a hit at
      // 4.97 passes and one at 3 blocks. The range is then tested again, because a ray that hit
      // nothing may also have been too short.
      if (!reached || hit.distance >= length - 0.05f) {
        reached = length <= MaxSightDistance;
        reachesPlayer = reached;
      }
    }
    if (!reached) {
      PlayerInSight = false;
    } else if (!reachesPlayer) {
      LostSight("'" + hit.sceneObject->name + "' is in the way");
    } else {
      float A = AngleBetween(D, ZorvasHead->forward());
      // Distance is measured from the enemy's own position, not from the head, and stays squared
      // for the comparisons below.
      float d2 = (T - transform()->position()).SqrLength();
      if (d2 < AttackDistance * AttackDistance) {
        // Sight returns after AttackTime while the state may still be Attack; this test keeps the
        // same capture from starting twice.
        if (currentstate != State::Attack) StartAttack();
      } else if (A < FieldOfView * 0.5f || d2 < WithinDistance * WithinDistance) {
        if (currentstate != State::Chase)
          LogState(State::Chase,
                   "saw the player " + Number(std::sqrt(d2)) + " m away at " + Number(A) + " degrees");
        // Set without SetState because a chase has no timer, and OnFrame sends a new destination
        // on each frame of it.
        state = State::Chase;
        currentstate = State::Chase;
      } else {
        LostSight("the player is out of view");
      }
    }
  }
  RayHit door;
  if (Cast(H, ZorvasHead->forward(), 1.0f, door))
    if (Door* d = door.sceneObject->Get<Door>())
      if (!d->Islocked() && !d->IsOpen()) {
        Log::Info("enemy '" + sceneObject()->name + "' opens door '" + d->sceneObject()->path() + "'");
        d->OpenDoor();
      }
}

void EnemyAI::LostSight(const std::string& why) {
  // Called on every fixed step without a view, but it acts once per chase: the flag is cleared
  // below and only the Chase state sets it again.
  if (!PlayerInSight) return;
  SetState(State::ChaseAfterLostSight, losttime, lostChasingtime, lastRecordedPosition, "lost sight of the player: " + why);
  PlayerInSight = false;
}

void EnemyAI::StartAttack() {
  // A player caught in a hiding place is brought out first.
  if (HidingPlace* place = HidingPlace::Occupied()) place->GetOut();
  GameManager* gm = GameManager::Instance();
  if (gm && gm->TouchControlsPanel) gm->TouchControlsPanel->SetActivated(false);
  // Scheduled by name, so the string must match the one registered in Describe.
  Schedule("TriggerAttackAnim", 0.5f);
  if (AttackCamera && target) {
    // The capture camera starts exactly at the player's view, and FollowAttackCamera swings it
    // away from there without a jump.
    AttackCamera->transform()->SetPose(target->position(), target->rotation());
    AttackCamera->SetActivated(true);
  }
  LogState(State::Attack, "reached the player");
  state = State::Attack;
  currentstate = State::Attack;
  PlayerUnderAttack();
  // Blinds the other enemy for the same time, so it does not start an attack of its own meanwhile.
  if (otherEnemy) otherEnemy->PlayerUnderAttack();
}

void EnemyAI::PlayerUnderAttack() {
  isinAttack = true;
  Schedule("ResetAttacking", AttackTime);
}

void EnemyAI::ResetAttacking() { isinAttack = false; }

void EnemyAI::TriggerAttackAnim() {
  if (animator) animator->SetTrigger("Attack");
}

void EnemyAI::OnPlayerHit() {
  Log::Info("enemy '" + sceneObject()->name + "' captured the player");
  if (AtackCamTarget)
    if (auto* a = AtackCamTarget->Get<Animator>()) a->SetTrigger("DeathFall");
  if (UIManager* ui = UIManager::Instance()) ui->ShowBloodFX(0.1f);
}

void EnemyAI::OnEnemyHit() {
  // The enemy's own position as the goal ends its walk. A further hit while it is down plays the
  // animation again but does not lengthen the stun.
  SetState(State::Chocked, outTime, MaxOutTime, transform()->position(), "hit by a shot");
  if (animator) animator->SetTrigger("Chock");
  // Stays off until respawn switches it back on.
  if (auto* body = Get<Collider>()) body->set_enabled(false);
}

// ---- hearing ----

void EnemyAI::AIHearingSound(Vec3 destination) {
  if (!isRunning()) return;  // switched off (difficulty 0): out of play
  if (currentstate == State::Chase || currentstate == State::ChaseAfterLostSight || currentstate == State::Chocked ||
      currentstate == State::Attack) {
    Log::Info("sound invoked but can't Go");
    return;
  }
  float d2 = (transform()->position() - destination).SqrLength();
  Log::Info("sound heard from distance : " + Number(d2));
  // Compared as squares, as is the value logged above: with a radius of 10, a noise 8 m away gives
  // 64 and is heard, one at exactly 10 m gives 100 and is not.
  if (!(d2 < HearinhDistance * HearinhDistance)) return;
  Log::Info(sceneObject()->name + " is hearing vois at positin  " + Coords(destination));
  idletime = maxIdleTime;
  currentstate = State::Idle;  // so the patrol below applies in full, also to a patrolling enemy
  SetState(State::Patrol, waypointpause, WaypointPauseDuration, destination, "heard a noise at " + Coords(destination));
}

// ---- respawn and settings ----

void EnemyAI::respawn() {
  if (!sceneObject()->activeInTree()) return;  // switched off (difficulty 0): stays out of play
  // The agent drives the position, so it is off while the transform is moved and back on before
  // initialise, whose SetDestination needs it running.
  if (navMeshAgent) navMeshAgent->set_enabled(false);
  PlayerInSight = false;
  hidingPlaceSeen = nullptr;
  transform()->SetLocalPosition({0, 0, 0});
  if (navMeshAgent) navMeshAgent->set_enabled(true);
  Log::Info("enemy '" + sceneObject()->name + "' back at its spawn point");
  initialise();
  // A dart attached below the enemy has been carried along by the move; it is detached here and
  // handed back to physics so that it falls.
  if (Bullet* dart = FindBelow<Bullet>()) {
    dart->transform()->Reparent(nullptr);
    if (dart->rgbody) dart->rgbody->SetKinematic(false);
    Log::Info("a dart drops from '" + sceneObject()->name + "'");
  }
  if (auto* body = Get<Collider>()) body->set_enabled(true);
}

// Factors pile up: 1.5 applied twice makes 2.25. The agent picks up the new value the next time a
// state sets its speed.
void EnemyAI::SetSpeed(float factor) {
  WalkSpeed *= factor;
  RunSpeed *= factor;
}

// The method names here are the ones Schedule uses, so renaming ResetAttacking or
// TriggerAttackAnim means changing the strings in both places. Running values such as the timers
// and the current state are not registered.
void EnemyAI::Describe(ClassBuilder<EnemyAI>& c) {
  c.Field("WalkSpeed", &EnemyAI::WalkSpeed)
      .Field("RunSpeed", &EnemyAI::RunSpeed)
      .Field("WaypointPauseDuration", &EnemyAI::WaypointPauseDuration)
      .Field("FieldOfView", &EnemyAI::FieldOfView)
      .Field("MaxSightDistance", &EnemyAI::MaxSightDistance)
      .Field("WithinDistance", &EnemyAI::WithinDistance)
      .Field("StoppingDistance", &EnemyAI::StoppingDistance)
      .Field("AttackDistance", &EnemyAI::AttackDistance)
      .Field("lostChasingtime", &EnemyAI::lostChasingtime)
      .Field("maxIdleTime", &EnemyAI::maxIdleTime)
      .Field("MaxOutTime", &EnemyAI::MaxOutTime)
      .Field("AttackTime", &EnemyAI::AttackTime)
      .Field("HearinhDistance", &EnemyAI::HearinhDistance)
      .Field("Drawgizmo", &EnemyAI::Drawgizmo)
      .Field("ZorvasHead", &EnemyAI::ZorvasHead)
      .Field("AtackCamTarget", &EnemyAI::AtackCamTarget)
      .Field("WayPointParent", &EnemyAI::WayPointParent)
      .Field("CamRotSpeed", &EnemyAI::CamRotSpeed)
      .Field("ChaseVoice", &EnemyAI::ChaseVoice)
      .Method("PlayerUnderAttack", &EnemyAI::PlayerUnderAttack)
      .Method("OnPlayerHit", &EnemyAI::OnPlayerHit)
      .Method("OnEnemyHit", &EnemyAI::OnEnemyHit)
      .Method("SetSpeed", &EnemyAI::SetSpeed)
      .Method("ResetAttacking", &EnemyAI::ResetAttacking)
      .Method("TriggerAttackAnim", &EnemyAI::TriggerAttackAnim)
      .Method("respawn", &EnemyAI::respawn);
}

}  // namespace dh
