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
  static bool Read(const SceneValue& v, AnimClipSet& out, LoadContext& c);
  static const char* Expected() { return "an object of clips by name"; }
};

template <> struct FieldTraits<AnimGraph> {
  static bool Read(const SceneValue& v, AnimGraph& out, LoadContext& c);
  static const char* Expected() { return "an animator controller object (parameters, states, transitions)"; }
};

/// Reads a clip from its JSON form; false with `error` naming the field at fault.
bool ReadAnimClip(const SceneValue& v, AnimClip& out, std::string& error);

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
  bool OnlyKeys(const SceneValue& v, const std::string& at, std::initializer_list<const char*> allowed);
  /// A finite number into `out`.
  bool Number(const SceneValue& v, const std::string& at, float& out);
  /// A list of animation events at clip times up to `maxTime` (< 0: not known yet), sorted by time.
  bool Events(const SceneValue& list, const std::string& stateAt, float maxTime, std::vector<ClipEvent>& events);

  LoadContext& c_;

 private:
  bool EventArg(const SceneValue& a, const std::string& at, Arg& out);
};

}  // namespace dh
