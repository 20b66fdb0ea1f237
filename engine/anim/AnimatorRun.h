#pragma once
// The run-time state of one Animator (platform/Animator.h), out of the game's sight: parameter
// values, the state being played and its clock, the events of each state, and the transforms the
// current clip moves. Each concern lives in a file of its own:
//   AnimParameters.cpp   values, lookups by name, one warning per bad name
//   StateMachine.cpp     states, transitions, blends and the clock
//   AnimEvents.cpp       an animation event calling a method of the animated object
//   Posing.cpp           the current clip written to the transforms it names
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Animator.h"

namespace dh {

struct AnimatorRun {
  explicit AnimatorRun(Animator& owner) : self(owner) {}
  Animator& self;

  // ---- Parameters ----
  struct Value {
    float f = 0;
    int32_t i = 0;
    bool b = false;
  };
  std::vector<Value> values;          // one per controller parameter
  std::vector<std::string> warned;    // names already warned about
  bool ready = false;                 // values and state set from the controller

  /// Sets the animator up from its controller on first use, or afresh when the controller was
  /// replaced in code since (Restart clears `ready` to force it).
  void EnsureReady();
  /// The value of parameter `name` when it has type `type` (a trigger reads as a bool); null,
  /// after one warning per name, otherwise.
  Value* Param(std::string_view name, AnimParamType type);
  /// Logs `message` once per `name`.
  void Warn(std::string_view name, const std::string& message);

  // ---- States, transitions and the clock ----
  int32_t state = -1;                 // index into controller.states; -1 with no states
  double time = 0;                    // s of clip time in the current state
  uint64_t entered = 0;               // counts state changes (an event may change the state)
  bool resolved = false;              // clips found for every state
  std::vector<std::vector<ClipEvent>> events;  // per state: its events and its clip's, by time
  float pendingBlend = 0;             // s: the blend of the transition just taken
  bool restartOnActivate = false;     // switched off without keepStateWhenOff

  /// Finds each state's clip and gathers its events (once per start).
  void ResolveClips();
  /// One frame (game time): a transition, the clock and its events, then the pose.
  void Step();
  bool Holds(const AnimCondition& c) const;
  bool TryTransitions();
  void Enter(int32_t next);
  /// Moves the clock on by `clipSeconds`, firing the events it passes.
  void Advance(double clipSeconds);

  // ---- Animation events ----
  void Fire(const AnimState& s, const ClipEvent& e);

  // ---- Posing ----
  struct Pose {
    Vec3 position, scale{1, 1, 1};
    Quat rotation;
  };
  struct Bound {
    Ref<Transform> transform;
    const AnimTrack* track = nullptr;
    Pose from;                        // the pose a blend starts from
    Pose rest;                        // the resting pose a relative clip starts from
  };
  struct Rest {
    Ref<Transform> transform;
    Pose pose;
  };
  std::vector<Bound> bound;           // the current clip's tracks and their transforms
  std::shared_ptr<const AnimClip> boundClip;
  uint64_t boundEntered = ~uint64_t(0);  // `entered` when `bound` was made
  bool settled = false;               // a held end pose has been written
  std::vector<Rest> rest;             // where each object a relative clip moves rests
  float blend = 0;                    // s: the blend of the current state's entry

  /// Writes the current state's clip to the transforms.
  void WritePose();
  /// Finds the transforms the clip of state `s` moves, on entering it.
  void BindClip(const AnimState& s);
  /// Where `target` rests: its pose when this animator first moved it.
  const Pose& RestOf(Transform* target);
  /// Samples every bound track at `at` (s of clip time), faded in by `weight` (0..1).
  void WriteTracks(const AnimClip& clip, float at, float weight);
};

}  // namespace dh
