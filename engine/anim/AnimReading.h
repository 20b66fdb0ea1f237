#pragma once
// Reading an animator's scene data: the controller (ControllerReader.cpp) and its clips, inline
// or from clip files (ClipReader.cpp). Every fault refuses the scene with a message naming its
// place ("states[2] 'Attack': events[0]: time may not be negative").
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Registry.h"

namespace dh {

template <> struct FieldTraits<AnimClipSet> {
  static bool Read(const JsonValue& v, AnimClipSet& out, LoadContext& c);
  static const char* Expected() { return "an object of clips by name"; }
};

template <> struct FieldTraits<AnimGraph> {
  static bool Read(const JsonValue& v, AnimGraph& out, LoadContext& c);
  static const char* Expected() { return "an animator controller object (parameters, states, transitions)"; }
};

/// Reads a clip from its JSON form; false with `error` naming the field at fault.
bool ReadAnimClip(const JsonValue& v, AnimClip& out, std::string& error);

/// A clip file `rel` under `root`/scenes/, read once and shared while anyone holds it; null after
/// `fail` (naming the file and the field) when it is outside scenes/, missing or broken.
std::shared_ptr<const AnimClip> LoadClipFile(const std::string& root, const std::string& rel,
                                             const std::function<void(const std::string&)>& fail);

/// Whether a state's "clip" names a clip file rather than a clip of "clips".
bool IsClipFile(const std::string& name);

/// Seconds as a message prints them ("0.6").
std::string Seconds(float s);
/// "float", "int", "bool" or "trigger".
const char* TypeName(AnimParamType t);

/// The steps the controller and clip readers share; the first fault goes to the load context.
class AnimDataReader {
 public:
  explicit AnimDataReader(LoadContext& c) : c_(c) {}

 protected:
  bool Fail(const std::string& m);
  /// False (after Fail) when `v` has a key outside `allowed`; `at` names the place.
  bool OnlyKeys(const JsonValue& v, const std::string& at, std::initializer_list<const char*> allowed);
  /// A finite number into `out`.
  bool Number(const JsonValue& v, const std::string& at, float& out);
  /// The number `v[key]`, when there is one, into `out` (>= 0); `pre` is the place and ": ".
  bool NotNegative(const JsonValue& v, const char* key, const std::string& pre, float& out);
  /// The boolean `v[key]`, when there is one, into `out`; `pre` is the place and ": ".
  bool Flag(const JsonValue& v, const char* key, const std::string& pre, bool& out);
  /// Calls `entry(item, at)` for each item of the array `list` found at `where` ("states",
  /// "states[0] 'Idle': events"), with `at` naming the item ("states[2]"), and stops at the first
  /// false. An item that is no object (`expected` says what it should hold) or that has a key
  /// outside `keys` fails.
  template <class Entry>
  bool EachObject(const JsonValue& list, const std::string& where, const char* expected,
                  std::initializer_list<const char*> keys, Entry&& entry) {
    if (!list.isArray()) return Fail(where + ": expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue item = list.at(i);
      std::string at = where + "[" + std::to_string(i) + "]";
      if (!item.isObject()) return Fail(at + ": expected an object with " + expected);
      if (!OnlyKeys(item, at, keys)) return false;
      if (!entry(item, at)) return false;
    }
    return true;
  }
  /// A list of animation events at clip times up to `maxTime` (< 0: not known yet), sorted by time.
  bool Events(const JsonValue& list, const std::string& stateAt, float maxTime, std::vector<ClipEvent>& events);

  LoadContext& c_;

 private:
  bool EventArg(const JsonValue& a, const std::string& at, Arg& out);
};

}  // namespace dh
