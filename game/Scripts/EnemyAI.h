#pragma once
// An enemy of the house (Zorva and Kettor run the same code with their own scene settings): a
// seven-state machine on a navigation agent and an animator. Perception (the sight ray toward
// the player's camera rig and the short door ray) runs on the fixed step; the behaviour of the
// current state runs every frame. The attack hands over to the play flow (UIManager), whose
// respawn event brings every enemy back to its spawn point (the origin of its parent).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Math.h"
#include "platform/Navigation.h"
#include "platform/Script.h"

namespace dh {

class HidingPlace;

class EnemyAI : public Script {
 public:
  enum class State : int32_t { Idle = 0, Chase = 1, ChaseAfterLostSight = 2, Wander = 3, Patrol = 4, Chocked = 5, Attack = 6 };
  static const char* StateName(State s);

  float WalkSpeed = 2;               // m/s while idle, wandering and patrolling
  float RunSpeed = 4;                // m/s while chasing
  float WaypointPauseDuration = 2;   // s of pause at a waypoint or a noise
  float FieldOfView = 90;            // degrees, the full opening angle of sight
  float MaxSightDistance = 20;       // m, length of the sight ray
  float WithinDistance = 2;          // m: a player seen closer than this is chased whatever the angle
  float StoppingDistance = 0.5f;     // m, arrival tolerance
  float AttackDistance = 1.2f;       // m: a player seen closer than this is attacked
  float lostChasingtime = 2;         // s of homing after losing sight
  float maxIdleTime = 5;             // s of searching; the idle after (re)spawning lasts twice as long
  float MaxOutTime = 120;            // s a hit keeps the enemy down
  float AttackTime = 3;              // s sight stays off, on both enemies, after an attack starts
  float HearinhDistance = 10;        // m, hearing radius
  float losttime = 1;
  float idletime = 1;
  float waypointpause = 1;
  float outTime = 1;
  int32_t waypointIndex = 0;
  bool isinAttack = false;
  State state = State::Idle;
  State currentstate = State::Attack;
  Ref<Animator> animator;
  Ref<Transform> target;             // the player's camera rig
  Ref<NavAgent> navMeshAgent;
  bool Drawgizmo = false;
  Ref<Transform> ZorvasHead;
  Ref<Transform> AtackCamTarget;
  Ref<Transform> WayPointParent;
  std::vector<Ref<Transform>> waypoints;
  Vec3 lastRecordedPosition;
  bool PlayerInSight = false;
  Color gizmosColor{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  float CamRotSpeed = 20;
  Ref<SceneObject> AttackCamera;
  Ref<EnemyAI> otherEnemy;
  Ref<AudioSource> ChaseVoice;       // a looping voice heard while the enemy chases (or homes in); optional
  Ref<HidingPlace> hidingPlaceSeen;  // where this enemy saw the player hide: it goes and opens it

  void PlayerUnderAttack();
  void OnPlayerHit();
  void OnEnemyHit();
  void AIHearingSound(Vec3 destination);
  void SetSpeed(float factor);
  /// The player hid in `place` while this enemy was after them (HidingPlace).
  void SawPlayerHide(HidingPlace* place);

  // Run by name (scheduled) and by the respawn event.
  void ResetAttacking();
  void TriggerAttackAnim();
  void respawn();

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnFixedStep() override;

  static void Describe(ClassBuilder<EnemyAI>& c);

 private:
  void initialise();
  void SetState(State newstate, float& timer, float maxtime, Vec3 destination, const std::string& why = "");
  float getcurrentstatetimer(State s) const;
  bool SetDestination(Vec3 destination);
  bool HasArrived() const;
  void StartAttack();
  void LostSight(const std::string& why);
  /// One log line per change of state, from the state last logged.
  void LogState(State to, const std::string& why);
  void SetAgentSpeed(float s);
  /// Runs to the hiding place the player was seen going into and opens it; true while it does.
  bool SeekHidingPlace();
  /// The chase voice plays exactly while the enemy chases or homes in on the player.
  void UpdateChaseVoice();
  /// On a round, at a waypoint: waits out the pause, then heads for another waypoint.
  void PauseThenPickWaypoint(float dt);
  /// During an attack, swings the capture camera toward the attack-camera mark.
  void FollowAttackCamera(float dt);
  /// The figure's "Speed" parameter: the agent's speed over the ground against its set speed.
  void UpdateSpeedParameter();
  /// The nearest hit of the ray that is not part of this enemy.
  bool Cast(Vec3 origin, Vec3 direction, float length, struct RayHit& hit) const;
  float seeking_ = 0;  // s spent on the way to the hiding place
  State logged_ = State::Attack;
  bool loggedAny_ = false;
};

}  // namespace dh
