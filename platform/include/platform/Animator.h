#pragma once
// The animator: named parameters, a small state graph and animation events.
//
// An Animator plays one state at a time. Each state stands for one clip of a known length;
// the clip's poses are the renderer's business, but its timing is kept here: the state's time
// runs on game time (it stands still while the time scale is 0 or the animator is switched
// off), transitions move between states when their conditions hold, and animation events call
// a public method of a component on the animated object when the state's time passes them.
//
// ---- Scene data ----
//
//   {"type": "Animator", "speed": 1, "keepStateWhenOff": false,
//    "controller": {
//      "parameters": [{"name": "Speed", "type": "float", "default": 0},
//                     {"name": "IsWandering", "type": "bool"},
//                     {"name": "Hits", "type": "int", "default": 0},
//                     {"name": "Attack", "type": "trigger"}],
//      "states": [{"name": "Idle", "clip": "Idle", "length": 2.0, "loop": true},
//                 {"name": "Walk", "length": 1.0, "loop": true, "speed": 1.5},
//                 {"name": "Attack", "length": 1.2,
//                  "events": [{"time": 0.6, "method": "OnPlayerHit"},
//                             {"time": 0.9, "method": "PlayAudioAtIndex", "arg": 2}]}],
//      "defaultState": "Idle",
//      "transitions": [
//        {"from": "Idle", "to": "Walk", "conditions": [{"param": "Speed", "greater": 0.1}]},
//        {"from": "Walk", "to": "Idle", "conditions": [{"param": "Speed", "less": 0.1}]},
//        {"from": "any", "to": "Attack", "conditions": [{"param": "Attack"}]},
//        {"from": "Attack", "to": "Idle", "exitTime": 1.0}]}}
//
// parameters   "type" is "float", "int", "bool" or "trigger"; "default" (not for triggers) is
//              the value at the start and after Restart (0 / false when left out).
// states       "length" in seconds of clip time (> 0, default 1); "clip" defaults to the
//              state's name; "loop" (default false): a looping state plays its clip over and
//              over, a state that does not loop holds its last pose while its time grows on;
//              "speed" (>= 0, default 1) multiplies the state's clock; "events": calls at
//              "time" seconds of clip time (0 to length), see below.
// defaultState the state the animator starts in (default: the first state). No name is "any".
// transitions  "from" a state name or "any" (any state, checked before the current state's
//              own transitions); "to" a state name; "conditions", all of which must hold:
//                {"param": T}                    trigger T is set
//                {"param": B, "equals": true}    bool B equals the value
//                {"param": F, "greater": 0.1}    float or int above the value ("less": below)
//                {"param": I, "equals": 3}       int equals ("notEquals": differs)
//              "exitTime": the transition may only be taken once the state's normalized time
//              (time / length, counting passes of a loop: 2.5 is half-way through the third
//              pass) has reached this value. A transition needs conditions, an exit time or both.
//              "canReenter" (default true): whether an "any" transition may restart
//              the state it leads to.
// A fault (unknown key, unknown state or parameter, a condition that does not suit the
// parameter's type, ...) refuses the scene with a message naming the transition, state or
// parameter.
//
// ---- Each frame (OnFrame, game time) ----
// 1. The first transition whose conditions hold is taken ("any" transitions first, then those
//    of the current state, each in file order): the triggers in its conditions are used up and
//    the new state starts at time 0. At most one transition per frame; transitions are instant
//    (no cross-fade).
// 2. The state's time advances by the frame time x animator speed x state speed, and every
//    event whose clip time lies in [old time, new time) fires, in time order: once per pass in
//    a looping state, once in a state that does not loop. An event at time 0 fires in the
//    state's first frame.
// A trigger stays set until a transition uses it up or ResetTrigger clears it.
//
// ---- Animation events ----
// An event calls the registered public method "method" (see platform/Registry.h) of the first
// component of the animated object whose class has a method of that name, with the event's
// "arg" (an integer, number, string or boolean; an integer also serves a method that takes a
// float). No such component, or an argument that does not suit the method, is logged as an
// error and the event is skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Events.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

enum class AnimParamType : int32_t { Float, Int, Bool, Trigger };

struct AnimParam {
  std::string name;
  AnimParamType type = AnimParamType::Float;
  float defaultFloat = 0;
  int32_t defaultInt = 0;
  bool defaultBool = false;
};

struct AnimCondition {
  enum class Mode : int32_t { TriggerSet, Equals, NotEquals, Greater, Less };
  int32_t parameter = 0;  // index into the controller's parameters
  Mode mode = Mode::TriggerSet;
  float threshold = 0;    // the value compared with (a bool: 1 for true, 0 for false)
};

struct ClipEvent {
  float time = 0;         // s of clip time [Limit: 0..state length]
  std::string method;     // registered public method on the animated object
  Arg arg;                // passed to it (none: the method's default)
};

struct AnimState {
  std::string name;
  std::string clip;
  float length = 1;       // s of clip time [Limit: > 0]
  float speed = 1;        // [Limit: >= 0]
  bool loop = false;
  std::vector<ClipEvent> events;  // sorted by time
};

struct AnimTransition {
  static constexpr int32_t kFromAnyState = -1;
  int32_t from = kFromAnyState;  // state index, or kFromAnyState
  int32_t to = 0;            // state index
  std::vector<AnimCondition> conditions;
  bool waitsForExit = false;
  float exitTime = 0;        // normalized time of the source state
  bool canReenter = true;
};

/// The state graph of an animator, as read from the scene (see the top of this file).
struct AnimGraph {
  std::vector<AnimParam> parameters;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  int32_t defaultState = 0;

  int32_t FindState(std::string_view name) const;      // -1 when none
  int32_t FindParameter(std::string_view name) const;  // -1 when none
};

template <> struct FieldTraits<AnimGraph> {
  static bool Read(const SceneValue& v, AnimGraph& out, LoadContext& c);
  static const char* Expected() { return "an animator controller object (parameters, states, transitions)"; }
};

class Animator : public Component {
 public:
  AnimGraph controller;
  float speed = 1;                  // multiplies every state's clock [Limit: >= 0]
  bool keepStateWhenOff = false;  // false: switching the animator off and on again starts it
                                    // afresh (Restart); true: it goes on where it was

  // Parameters. Naming a parameter the controller lacks, or one of another type, is logged
  // once per name and otherwise ignored (the getters then answer 0 / false).
  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int32_t value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(const std::string& name);    // set until a transition uses it up
  void ResetTrigger(const std::string& name);
  float GetFloat(std::string_view name) const;
  int32_t GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;   // of a trigger: whether it is set
  bool HasParameter(std::string_view name) const;

  // The state being played.
  int32_t currentState() const;                // index into controller.states; -1 with no states
  const std::string& currentStateName() const; // "" with no states
  bool IsInState(std::string_view name) const;
  float stateTime() const;                     // s of clip time since the state was entered
  float progress() const;                // stateTime / length (passes of a loop count)

  /// Jumps to state `name` at its beginning (an unknown name is logged and ignored).
  void Play(const std::string& name);
  /// Every parameter back to its default, triggers cleared, the default state from time 0.
  void Restart();

  void OnCreate() override;
  void OnActivated() override;
  void OnDeactivated() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<Animator>& c);

 private:
  struct Value {
    float f = 0;
    int32_t i = 0;
    bool b = false;
  };
  void EnsureReady() const;
  const Value* Param(std::string_view name, AnimParamType type) const;
  Value* Param(std::string_view name, AnimParamType type);
  void Warn(std::string_view name, const std::string& message) const;
  bool Holds(const AnimCondition& c) const;
  bool TryTransitions();
  void Enter(int32_t state);
  void Advance(double clipSeconds);
  void Fire(const AnimState& s, const ClipEvent& e);

  // Run-time state; mutable so the getters can set the animator up on first use.
  mutable std::vector<Value> values_;
  mutable int32_t state_ = -1;
  mutable double time_ = 0;  // s of clip time in the current state
  mutable bool ready_ = false;
  mutable std::vector<std::string> warned_;
  uint64_t entered_ = 0;     // counts state changes (an event may change the state)
  bool rebindOnEnable_ = false;
};

}  // namespace dh
