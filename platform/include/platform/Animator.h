#pragma once
// The animator: named parameters, a small state graph, keyframed clips and animation events.
//
// An Animator plays one state at a time. A state may play a clip: keyframed curves of the
// local position, rotation and scale of the animated object and of its descendants, which the
// animator samples each frame at the state's time and writes to their transforms (colliders on
// them follow, see platform/Physics.h). A state without a clip moves nothing. The state's time
// runs on game time (it stands still while the time scale is 0 or the animator is switched
// off), transitions move between states when their conditions hold, and animation events call
// a public method of a component on the animated object when the state's time passes them.
//
// ---- Scene data ----
//
//   {"type": "Animator", "speed": 1, "keepStateWhenOff": false,
//    "clips": {"Idle": {"tracks": {"Head": {"rotation": [[0, [0, 0, 0]], [1, [10, 0, 0]], [2, [0, 0, 0]]]}}}},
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
// clips        inline clips by name (see "Clips" below).
// states       "length" in seconds of clip time (> 0; default: the clip's length, 1 without a
//              clip); "clip" defaults to the state's name and names a clip of "clips", or
//              a clip file under scenes/ when it ends in ".json" ("clips/DoorOpen.json"; a
//              missing or broken file refuses the scene); a name that is neither plays no
//              motion. "loop" (default false): a looping state plays its clip over and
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
//              the state it leads to. "blend" (s, default 0): the new state's clip fades in
//              over that time from the pose the transition found (a cross-fade; without it
//              the new clip's first pose is taken at once).
// A fault (unknown key, unknown state or parameter, a condition that does not suit the
// parameter's type, ...) refuses the scene with a message naming the transition, state or
// parameter.
//
// ---- Each frame (OnFrame, game time) ----
// 1. The first transition whose conditions hold is taken ("any" transitions first, then those
//    of the current state, each in file order): the triggers in its conditions are used up and
//    the new state starts at time 0. At most one transition per frame; a transition is
//    instant unless it has a "blend".
// 2. The state's time advances by the frame time x animator speed x state speed, and every
//    event whose clip time lies in [old time, new time) fires, in time order: once per pass in
//    a looping state, once in a state that does not loop. An event at time 0 fires in the
//    state's first frame. The events of the state's clip fire alongside the state's own.
// 3. The state's clip is sampled at the state's time (a looping state wraps it by the state's
//    length; past the clip's end the last keys hold) and the poses are written to the
//    transforms it names. Once a state that does not loop has written its final pose, nothing
//    is written until the state changes, so a door at rest leaves its collider alone.
//
// ---- Clips ----
//
//   {"length": 0.8, "relative": false,
//    "tracks": {"":             {"position": [[0, [0, 0, 0]], [0.8, [0, 0, 2]]]},
//               "Hinge":        {"rotation": [[0, [0, 0, 0]], [0.8, [0, -90, 0]]]},
//               "Body/LeftLeg": {"rotation": [[0, [25, 0, 0]], [0.4, [-25, 0, 0]], [0.8, [25, 0, 0]]],
//                                "scale": [[0, [1, 1, 1]]]}},
//    "events": [{"time": 0.55, "method": "OnPlayerHit"}]}
//
// tracks    by path below the animated object ("" is the object itself, "Body/LeftLeg" walks
//           down by names); each has any of "position" (local, m), "rotation" (local, Euler
//           degrees as in scene files) and "scale", each a list of [time, [x, y, z]] keys in
//           time order (s, >= 0). Between keys values are interpolated linearly, rotations by
//           spherical interpolation the short way round (put a key every < 180 degrees); before
//           the first key and after the last the end key holds. A path that names no object is
//           logged once and its track skipped.
// length    s (> 0); default: the time of the last key (1 when that is 0).
// relative  false (default): the keys are the local pose. true: they are offsets from the pose
//           each object had when this animator first moved it (a position key adds to its
//           local position, a rotation key turns it further in its own frame, a scale key
//           multiplies its scale), so one clip serves objects placed anywhere.
// events    as a state's events, at clip time.
// A clip file holds one clip object; it is read once and shared by every animator naming it.
// A trigger stays set until a transition uses it up or ResetTrigger clears it.
//
// ---- Animation events ----
// An event calls the registered public method "method" (see platform/Registry.h) of the first
// component of the animated object whose class has a method of that name, with the event's
// "arg" (an integer, number, string or boolean; an integer also serves a method that takes a
// float). No such component, or an argument that does not suit the method, is logged as an
// error and the event is skipped.
#include <cstdint>
#include <memory>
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

/// A key of a transform curve: a value at a time.
struct AnimKey {
  float time = 0;         // s of clip time [Limit: >= 0, in order]
  Vec3 vec;               // a position (m) or a scale
  Quat rot;               // a rotation
  // Of a rotation key read from a clip: the arc from the previous key (radians) and 1 / its
  // sine, so sampling needs no inverse cosine. 0: worked out when sampled.
  float arc = 0;
  float invSinArc = 0;
};

/// The curves of one transform below the animated object.
struct AnimTrack {
  std::string path;                // "" the animated object, "Body/LeftLeg" a descendant
  std::vector<AnimKey> position;   // local position, m
  std::vector<AnimKey> rotation;   // local rotation
  std::vector<AnimKey> scale;      // local scale
};

/// A keyframed clip (see "Clips" at the top of this file).
struct AnimClip {
  std::string name;                // its name in "clips", or its file
  float length = 1;                // s [Limit: > 0]
  std::vector<AnimTrack> tracks;
  std::vector<ClipEvent> events;   // sorted by time
  bool relative = false;           // keys are offsets from each object's resting pose

  /// Sampled values of a curve at `time` (s), holding the end keys outside them.
  static Vec3 SampleVec(const std::vector<AnimKey>& keys, float time);
  static Quat SampleRot(const std::vector<AnimKey>& keys, float time);
};

/// The clips of one animator by name (scene data "clips": {"Name": clip, ...}).
struct AnimClipSet {
  std::vector<std::shared_ptr<const AnimClip>> clips;
  const std::shared_ptr<const AnimClip>* Find(std::string_view name) const;
};

struct AnimState {
  std::string name;
  std::string clip;       // name of the clip in the animator's clips, or a clip file
  std::shared_ptr<const AnimClip> motion;  // the clip played (null: the state moves nothing)
  float length = 1;       // s of clip time [Limit: > 0]
  bool lengthGiven = false;  // false: the length follows the clip's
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
  float blend = 0;           // s over which the new state's clip fades in from the pose it finds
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

/// Reads a clip from its JSON form; false with `error` naming the field at fault.
bool ReadAnimClip(const JsonValue& v, AnimClip& out, std::string& error);

template <> struct FieldTraits<AnimClipSet> {
  static bool Read(const JsonValue& v, AnimClipSet& out, LoadContext& c);
  static const char* Expected() { return "an object of clips by name"; }
};

template <> struct FieldTraits<AnimGraph> {
  static bool Read(const JsonValue& v, AnimGraph& out, LoadContext& c);
  static const char* Expected() { return "an animator controller object (parameters, states, transitions)"; }
};

class Animator : public Component {
 public:
  AnimGraph controller;
  AnimClipSet clips;                // inline clips the states name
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
  /// SetBool(name, true / false) for scene hooks, which pass one argument.
  void SetBoolOn(const std::string& name) { SetBool(name, true); }
  void SetBoolOff(const std::string& name) { SetBool(name, false); }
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
  void ResolveClips();
  void Pose();

  struct Bound {
    Ref<Transform> transform;
    const AnimTrack* track = nullptr;
    Vec3 fromPosition, fromScale;  // the pose a blend starts from
    Quat fromRotation;
    Vec3 restPosition, restScale{1, 1, 1};  // the resting pose a relative clip starts from
    Quat restRotation;
  };
  struct Rest {
    Ref<Transform> transform;
    Vec3 position, scale;
    Quat rotation;
  };

  // Run-time state; mutable so the getters can set the animator up on first use.
  mutable std::vector<Value> values_;
  mutable int32_t state_ = -1;
  mutable double time_ = 0;  // s of clip time in the current state
  mutable bool ready_ = false;
  mutable std::vector<std::string> warned_;
  uint64_t entered_ = 0;     // counts state changes (an event may change the state)
  mutable bool resolved_ = false;              // clips found for every state
  std::vector<std::vector<ClipEvent>> events_;  // per state: its events and its clip's, by time
  std::vector<Bound> bound_;                    // the current clip's tracks and their transforms
  std::shared_ptr<const AnimClip> boundClip_;
  uint64_t boundEntered_ = ~uint64_t(0);       // entered_ when bound_ was made
  bool settled_ = false;                        // a held end pose has been written
  std::vector<Rest> rest_;                      // where each object a relative clip moves rests
  float pendingBlend_ = 0;                      // s: the blend of the transition just taken
  float blend_ = 0;                             // s: the blend of the current state's entry
  bool rebindOnEnable_ = false;
};

}  // namespace dh
