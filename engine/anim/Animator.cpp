// [SECTION] index
//   Reading the controller from scene data (every fault refuses the scene, with its place)
//   Clips: reading them inline or from clip files, sampling their curves
//   Parameters
//   States, transitions and the clock
//   Animation events
//   Posing: writing the current clip to the transforms
//   Registration
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/AnimClasses.h"
#include "engine/core/JsonAccess.h"
#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh {

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading the controller
// ---------------------------------------------------------------------------------------------

int32_t AnimGraph::FindState(std::string_view name) const {
  // Names are compared exactly, case included. The reader refuses duplicates, so in a controller
  // read from scene data at most one state matches.
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int32_t(i);
  return -1;
}

// The index found here is what conditions store, and it also addresses the animator's values_,
// which run parallel to this list.
int32_t AnimGraph::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int32_t(i);
  return -1;
}

namespace {

// Streams print 0.6f as "0.6", which keeps the times in fault messages as short as they were
// written.
std::string Seconds(float s) {
  std::ostringstream os;
  os << s;
  return os.str();
}

const char* TypeName(AnimParamType t) {
  switch (t) {
    case AnimParamType::Float: return "float";
    case AnimParamType::Int: return "int";
    case AnimParamType::Bool: return "bool";
    case AnimParamType::Trigger: return "trigger";
  }
  return "?";
}

// Reads one controller; the first fault is handed to the load context with its place.
class ControllerReader {
 public:
  // Keeps references only, so both the graph and the load context must outlive the reader.
  ControllerReader(AnimGraph& out, LoadContext& c) : out_(out), c_(c) {}

  bool Read(const JsonValue& v) {
    if (!v.isObject()) return false;  // the loader says what it expected
    if (!OnlyKeys(v, "", {"parameters", "states", "transitions", "defaultState"})) return false;
    // Starts from a fresh graph, so keys left out of the JSON get their defaults and nothing
    // survives from an earlier value.
    out_ = AnimGraph{};
    // The order here is fixed, whatever the order of keys in the JSON: transitions turn state and
    // parameter names into indices, so both lists must be complete before they are read.
    if (v.has("parameters") && !Parameters(v["parameters"])) return false;
    if (v.has("states") && !States(v["states"])) return false;
    if (v.has("defaultState")) {
      JsonValue d = v["defaultState"];
      if (!d.isString()) return Fail("defaultState: expected a state name");
      // Must follow States, since the name is looked up among the states just read. The graph then
      // stores only the index.
      out_.defaultState = out_.FindState(d.asString());
      if (out_.defaultState < 0) return Fail("defaultState: no state named '" + d.asString() + "'");
    }
    if (v.has("transitions") && !Transitions(v["transitions"])) return false;
    return true;
  }

 private:
  // The constant false lets every reading step report and leave with `return Fail(...)`.
  bool Fail(const std::string& m) {
    c_.Fail(m);
    return false;
  }

  bool OnlyKeys(const JsonValue& v, const std::string& at, std::initializer_list<const char*> allowed) {
    for (const std::string& k : v.memberNames()) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || k == a;
      if (!ok) return Fail((at.empty() ? "" : at + ": ") + "unknown key '" + k + "'");
    }
    return true;
  }

  bool Number(const JsonValue& v, const std::string& at, float& out) {
    if (!v.isNumber()) return Fail(at + ": expected a number");
    double d = v.asNumber();
    // Tested as a float because 1e39 is a valid double that would turn into infinity. What gets
    // past here is finite, so the range checks of the callers need no NaN case.
    if (!std::isfinite(float(d))) return Fail(at + ": the number is out of range");
    out = float(d);
    return true;
  }

  bool Parameters(const JsonValue& list) {
    if (!list.isArray()) return Fail("parameters: expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue p = list.at(i);
      std::string at = "parameters[" + std::to_string(i) + "]";
      if (!p.isObject()) return Fail(at + ": expected an object with \"name\" and \"type\"");
      if (!OnlyKeys(p, at, {"name", "type", "default"})) return false;
      AnimParam param;
      if (!p["name"].isString() || p["name"].asString().empty()) return Fail(at + ": \"name\" must be a non-empty string");
      param.name = p["name"].asString();
      // From here on messages carry the name as well as the index, as in "parameters[1] 'Speed':
      // ...".
      at += " '" + param.name + "'";
      // The entry is appended only at the end of the loop body, so this looks at the earlier
      // parameters and cannot match the entry itself.
      if (out_.FindParameter(param.name) >= 0) return Fail(at + ": a second parameter of that name");
      // A type that is missing or not a string becomes empty text and ends in the same message as
      // an unknown type.
      std::string type = p["type"].isString() ? p["type"].asString() : "";
      if (type == "float") param.type = AnimParamType::Float;
      else if (type == "int") param.type = AnimParamType::Int;
      else if (type == "bool") param.type = AnimParamType::Bool;
      else if (type == "trigger") param.type = AnimParamType::Trigger;
      else return Fail(at + ": \"type\" must be \"float\", \"int\", \"bool\" or \"trigger\"");
      if (p.has("default")) {
        JsonValue d = p["default"];
        switch (param.type) {
          case AnimParamType::Float:
            if (!Number(d, at + ": default", param.defaultFloat)) return false;
            break;
          case AnimParamType::Int: {
            int32_t i32 = 0;
            if (!FieldTraits<int32_t>::Read(d, i32, c_)) return Fail(at + ": default: expected a 32-bit integer");
            param.defaultInt = i32;
            break;
          }
          case AnimParamType::Bool:
            if (!d.isBool()) return Fail(at + ": default: expected true or false");
            param.defaultBool = d.asBool();
            break;
          // Triggers are events that a transition uses up, so a starting value is refused instead
          // of being ignored.
          case AnimParamType::Trigger: return Fail(at + ": a trigger has no default");
        }
      }
      out_.parameters.push_back(std::move(param));
    }
    return true;
  }

  bool States(const JsonValue& list) {
    if (!list.isArray()) return Fail("states: expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue s = list.at(i);
      std::string at = "states[" + std::to_string(i) + "]";
      if (!s.isObject()) return Fail(at + ": expected an object with a \"name\"");
      if (!OnlyKeys(s, at, {"name", "clip", "length", "speed", "loop", "events"})) return false;
      AnimState st;
      if (!s["name"].isString() || s["name"].asString().empty()) return Fail(at + ": \"name\" must be a non-empty string");
      st.name = s["name"].asString();
      at += " '" + st.name + "'";
      // Transitions read "any" as a wildcard source, so a state of that name could not be
      // addressed as a source.
      if (st.name == "any") return Fail(at + ": \"any\" stands for any state and cannot name one");
      if (out_.FindState(st.name) >= 0) return Fail(at + ": a second state of that name");
      // Without a "clip" key the state plays the clip that shares its name: state 'Walk' looks for
      // clip 'Walk'.
      st.clip = st.name;
      if (s.has("clip")) {
        if (!s["clip"].isString()) return Fail(at + ": clip: expected a string");
        st.clip = s["clip"].asString();
        // Only clip files are loaded here. Any other name leaves motion null until ResolveClips
        // looks it up in the animator's clip set.
        if (IsClipFile(st.clip) && !(st.motion = LoadClipFile(st.clip, at + ": clip"))) return false;
      }
      if (s.has("length")) {
        if (!Number(s["length"], at + ": length", st.length)) return false;
        // Zero has to be refused because progress() divides by this length and looping takes
        // remainders by it.
        if (!(st.length > 0)) return Fail(at + ": length must be above 0 seconds");
        // Marks the length as chosen by the state, which keeps ResolveClips from replacing it with
        // the clip's own length.
        st.lengthGiven = true;
      } else if (st.motion) {
        st.length = st.motion->length;
      }
      if (s.has("speed")) {
        if (!Number(s["speed"], at + ": speed", st.speed)) return false;
        // Zero is allowed and holds the state's clock still. A negative speed would move the clock
        // backwards, while Advance expects each step to run from an earlier to a later time.
        if (st.speed < 0) return Fail(at + ": speed may not be negative");
      }
      if (s.has("loop")) {
        if (!s["loop"].isBool()) return Fail(at + ": loop: expected true or false");
        st.loop = s["loop"].asBool();
      }
      // Without a length or a clip file the state's length is only known once the animator
      // finds its clip, so its events are bounded then.
      float bound = st.lengthGiven || st.motion ? st.length : -1;
      // The bound is the state's length, even where its clip is longer: with "length": 0.5 over a
      // 2 second clip file, an event at 0.8 is refused.
      if (s.has("events") && !Events(s["events"], at, bound, st.events)) return false;
      out_.states.push_back(std::move(st));
    }
    return true;
  }

  // Serves both states and clips; `stateAt` is only the place named in messages. Events are
  // appended, then the whole list is sorted.
  bool Events(const JsonValue& list, const std::string& stateAt, float maxTime, std::vector<ClipEvent>& events) {
    if (!list.isArray()) return Fail(stateAt + ": events: expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue e = list.at(i);
      std::string at = stateAt + ": events[" + std::to_string(i) + "]";
      if (!e.isObject()) return Fail(at + ": expected an object with \"time\" and \"method\"");
      if (!OnlyKeys(e, at, {"time", "method", "arg"})) return false;
      ClipEvent ev;
      if (!e.has("time")) return Fail(at + ": \"time\" is missing");
      if (!Number(e["time"], at + ": time", ev.time)) return false;
      if (ev.time < 0) return Fail(at + ": time may not be negative");
      // The end itself is allowed: with a maxTime of 1.5 an event at 1.5 passes and one at 1.6
      // fails. A negative maxTime skips the test.
      if (maxTime >= 0 && ev.time > maxTime)
        return Fail(at + ": time must lie within the clip (0 to " + Seconds(maxTime) + " s)");
      if (!e["method"].isString() || e["method"].asString().empty()) return Fail(at + ": \"method\" must be a method name");
      ev.method = e["method"].asString();
      if (e.has("arg")) {
        JsonValue a = e["arg"];
        // The order of these branches decides the type: "2" becomes an int32_t, "2.0" a float.
        // Testing for a number first would leave no integer arguments.
        if (a.isBool()) ev.arg = a.asBool();
        else if (a.isString()) ev.arg = a.asString();
        else if (a.isNumber() && IsWholeLiteral(a)) {
          int32_t i32 = 0;
          if (!FieldTraits<int32_t>::Read(a, i32, c_)) return Fail(at + ": arg: the integer does not fit in 32 bits");
          ev.arg = i32;
        } else if (a.isNumber()) {
          float f = 0;
          if (!Number(a, at + ": arg", f)) return false;
          ev.arg = f;
        } else {
          return Fail(at + ": arg must be an integer, a number, a string or a boolean");
        }
      }
      events.push_back(std::move(ev));
    }
    // Stability matters for events at the same time: they fire in the order they were written.
    std::stable_sort(events.begin(), events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    return true;
  }

 public:
  // ---- clips ----
  bool Clip(const JsonValue& v, const std::string& at, AnimClip& out) {
    // A clip read on its own has no place, so its messages start at the field and the caller adds
    // the file name in front.
    std::string pre = at.empty() ? "" : at + ": ";
    if (!v.isObject()) return Fail(pre + "expected a clip object with \"tracks\"");
    if (!OnlyKeys(v, at, {"length", "tracks", "events", "relative"})) return false;
    if (v.has("relative")) {
      if (!v["relative"].isBool()) return Fail(pre + "relative: expected true or false");
      // In a relative clip the keys are offsets from the pose an object rests in; Pose combines
      // the two. Otherwise the keys are the local pose itself.
      out.relative = v["relative"].asBool();
    }
    out.tracks.clear();
    out.events.clear();
    // Collects the latest key time over all tracks. Every Keys call below raises it, and it then
    // sets or checks the clip's length.
    float last = 0;
    if (v.has("tracks")) {
      JsonValue tracks = v["tracks"];
      if (!tracks.isObject()) return Fail(pre + "tracks: expected an object of tracks by path");
      for (const std::string& path : tracks.memberNames()) {
        std::string tat = pre + "tracks '" + path + "'";
        JsonValue t = tracks[path];
        if (!t.isObject()) return Fail(tat + ": expected an object with \"position\", \"rotation\" or \"scale\"");
        if (!OnlyKeys(t, tat, {"position", "rotation", "scale"})) return false;
        if (t.memberNames().empty()) return Fail(tat + ": a track needs \"position\", \"rotation\" or \"scale\"");
        AnimTrack track;
        track.path = path;
        if (t.has("position") && !Keys(t["position"], tat + ": position", false, track.position, last)) return false;
        if (t.has("rotation") && !Keys(t["rotation"], tat + ": rotation", true, track.rotation, last)) return false;
        if (t.has("scale") && !Keys(t["scale"], tat + ": scale", false, track.scale, last)) return false;
        out.tracks.push_back(std::move(track));
      }
    }
    // With keys ending at 0.8 the length is 0.8. Without keys, or with all of them at time 0, it
    // falls back to 1, so that it stays usable as a divisor.
    out.length = last > 0 ? last : 1;
    if (v.has("length")) {
      if (!Number(v["length"], pre + "length", out.length)) return false;
      if (!(out.length > 0)) return Fail(pre + "length must be above 0 seconds");
      // A length beyond the last key is fine, the last pose then simply holds: keys up to 1.5 in a
      // clip of 2 seconds hold for half a second. A shorter length would cut keys off.
      if (last > out.length) return Fail(pre + "length: a key lies at " + Seconds(last) + " s, past the clip's end");
    }
    // Read after the length, which is the upper bound for the event times.
    if (v.has("events") && !Events(v["events"], at.empty() ? "clip" : at, out.length, out.events)) return false;
    return true;
  }

 private:
  // Reads one channel of a track. `rotation` decides whether the three numbers become key.rot or
  // key.vec; only one of them is filled in.
  bool Keys(const JsonValue& list, const std::string& at, bool rotation, std::vector<AnimKey>& out, float& last) {
    const char* form = "expected a list of [time, [x, y, z]] keys";
    if (!list.isArray() || list.size() == 0) return Fail(at + ": " + form);
    float prev = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue k = list.at(i);
      std::string kat = at + "[" + std::to_string(i) + "]";
      if (!k.isArray() || k.size() != 2 || !k.at(0).isNumber() || !k.at(1).isArray() || k.at(1).size() != 3)
        return Fail(kat + ": expected [time, [x, y, z]]");
      AnimKey key;
      if (!Number(k.at(0), kat + ": time", key.time)) return false;
      if (key.time < 0) return Fail(kat + ": time may not be negative");
      // Equal times are allowed and make a jump. With keys at 0, 1, 1 and 2, sampling just before
      // 1 moves towards the second key, and sampling at 1 starts from the third.
      if (i > 0 && key.time < prev) return Fail(kat + ": keys must be in time order (" + Seconds(key.time) + " s after " + Seconds(prev) + " s)");
      prev = key.time;
      Vec3 xyz;
      for (size_t c = 0; c < 3; ++c) {
        float f = 0;
        if (!Number(k.at(1).at(c), kat + ": value", f)) return false;
        (c == 0 ? xyz.x : c == 1 ? xyz.y : xyz.z) = f;
      }
      if (rotation) {
        // Normalised because the dot product below is used as the cosine of the angle between two
        // unit quaternions.
        key.rot = Quat::FromEuler(xyz).Normalized();
        if (!out.empty()) {
          // The short way round from the previous key, and its arc, once and for all.
          Quat a = out.back().rot;
          float d = a.x * key.rot.x + a.y * key.rot.y + a.z * key.rot.z + a.w * key.rot.w;
          // A quaternion and its negative are the same rotation, so flipping the sign picks the
          // shorter arc. The flipped key is the one stored, and the next key is compared with it,
          // which keeps the whole chain consistent.
          if (d < 0) {
            key.rot = {-key.rot.x, -key.rot.y, -key.rot.z, -key.rot.w};
            d = -d;
          }
          // Keys closer than about 3.6 degrees of rotation get no precomputed arc, since the sine
          // would approach zero; SampleRot hands those to Slerp. For a quarter turn d is 0.7071,
          // arc 0.7854 and invSinArc 1.4142.
          if (d < 0.9995f) {
            key.arc = std::acos(std::min(d, 1.0f));
            key.invSinArc = 1.0f / std::sin(key.arc);
          }
        }
      } else {
        key.vec = xyz;
      }
      out.push_back(key);
    }
    // The keys are in time order, so `prev` now holds this channel's latest time. The maximum
    // keeps a longer channel read earlier.
    last = std::max(last, prev);
    return true;
  }

  // The test is case-sensitive and needs something before the ending: "walk.json" is a file,
  // ".json" and "walk.JSON" are clip names.
  static bool IsClipFile(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
  }

  // A clip file under scenes/, read once and shared; a fault names the file and the field.
  std::shared_ptr<const AnimClip> LoadClipFile(const std::string& rel, const std::string& at) {
    // The callback puts the state's place in front of the loader's message, so a fault names both
    // the state and the file.
    return LoadClip(c_.rootPath(), rel, [&](const std::string& m) { Fail(at + ": " + m); });
  }

 public:
  static std::shared_ptr<const AnimClip> LoadClip(const std::string& root, const std::string& rel,
                                                  const std::function<void(const std::string&)>& fail);
 private:

  // An integer literal ("2"), as opposed to a number with a fraction or exponent ("2.0").
  static bool IsWholeLiteral(const JsonValue& a) {
    // Looks at the written number: "2" has none of these characters, "2.0" and "2e3" do and are
    // kept as floats.
    std::string text = a.Dump();
    return text.find_first_of(".eE") == std::string::npos;
  }

  bool Transitions(const JsonValue& list) {
    if (!list.isArray()) return Fail("transitions: expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue t = list.at(i);
      std::string at = "transitions[" + std::to_string(i) + "]";
      if (!t.isObject()) return Fail(at + ": expected an object with \"from\" and \"to\"");
      if (!OnlyKeys(t, at, {"from", "to", "conditions", "exitTime", "canReenter", "blend"})) return false;
      AnimTransition tr;
      if (!t["from"].isString()) return Fail(at + ": \"from\" must be a state name or \"any\"");
      std::string from = t["from"].asString();
      if (from == "any") {
        // No state can be called "any", since States refuses that name, so the wildcard hides
        // nothing.
        tr.from = AnimTransition::kFromAnyState;
      } else if ((tr.from = out_.FindState(from)) < 0) {
        return Fail(at + ": from: no state named '" + from + "'");
      }
      if (!t["to"].isString()) return Fail(at + ": \"to\" must be a state name");
      std::string to = t["to"].asString();
      if ((tr.to = out_.FindState(to)) < 0) return Fail(at + ": to: no state named '" + to + "'");
      at += " (" + from + " -> " + to + ")";
      if (t.has("exitTime")) {
        // Compared with progress(), so this is a share of the state's length, not seconds: 0.9 in
        // a 2 second state means 1.8 seconds. Values above 1 make sense too; 2 waits for two full
        // loops.
        if (!Number(t["exitTime"], at + ": exitTime", tr.exitTime)) return false;
        if (tr.exitTime < 0) return Fail(at + ": exitTime may not be negative");
        // A separate flag, because an exit time of 0 is valid and must still count as given in the
        // check at the end.
        tr.waitsForExit = true;
      }
      if (t.has("blend")) {
        // Unlike exitTime this is in seconds, counted on the clock of the state being entered.
        if (!Number(t["blend"], at + ": blend", tr.blend)) return false;
        if (tr.blend < 0) return Fail(at + ": blend may not be negative");
      }
      if (t.has("canReenter")) {
        if (!t["canReenter"].isBool()) return Fail(at + ": canReenter: expected true or false");
        tr.canReenter = t["canReenter"].asBool();
      }
      if (t.has("conditions")) {
        JsonValue conds = t["conditions"];
        if (!conds.isArray()) return Fail(at + ": conditions: expected an array");
        for (size_t k = 0; k < conds.size(); ++k) {
          AnimCondition cond;
          if (!Condition(conds.at(k), at + ": conditions[" + std::to_string(k) + "]", cond)) return false;
          tr.conditions.push_back(cond);
        }
      }
      // With neither, nothing would hold the transition back and it would be taken at the first
      // chance on every visit to its source.
      if (tr.conditions.empty() && !tr.waitsForExit) return Fail(at + ": a transition needs conditions or an exit time");
      out_.transitions.push_back(std::move(tr));
    }
    return true;
  }

  bool Condition(const JsonValue& v, const std::string& at, AnimCondition& cond) {
    if (!v.isObject()) return Fail(at + ": expected an object with \"param\"");
    if (!OnlyKeys(v, at, {"param", "equals", "notEquals", "greater", "less"})) return false;
    if (!v["param"].isString()) return Fail(at + ": \"param\" must be a parameter name");
    std::string name = v["param"].asString();
    cond.parameter = out_.FindParameter(name);
    if (cond.parameter < 0) return Fail(at + ": no parameter named '" + name + "'");
    AnimParamType type = out_.parameters[size_t(cond.parameter)].type;
    // Gathers the operators that are present, so none and several can be refused alike:
    // {"greater": 1, "less": 5} fails, and a range needs two conditions on the same parameter.
    std::vector<std::string> ops;
    for (const char* op : {"equals", "notEquals", "greater", "less"})
      if (v.has(op)) ops.emplace_back(op);
    std::string what = at + ": '" + name + "' is a " + TypeName(type);
    if (type == AnimParamType::Trigger) {
      // A trigger is either set or not, so naming it is the whole condition.
      if (!ops.empty()) return Fail(what + "; its condition is {\"param\": \"" + name + "\"} alone");
      cond.mode = AnimCondition::Mode::TriggerSet;
      return true;
    }
    if (ops.size() != 1) return Fail(what + "; give exactly one of equals, notEquals, greater, less");
    const std::string& op = ops[0];
    JsonValue operand = v[op];
    if (type == AnimParamType::Bool) {
      if (op != "equals" || !operand.isBool()) return Fail(what + "; its condition is \"equals\": true or false");
      cond.mode = AnimCondition::Mode::Equals;
      // Bools share the numeric threshold field; Holds turns it back by testing for anything other
      // than 0.
      cond.threshold = operand.asBool() ? 1.0f : 0.0f;
      return true;
    }
    // Floats can only be compared by order. Holds answers false for any other mode on a float, so
    // an equality let through here would block its transition for good.
    if (type == AnimParamType::Float && op != "greater" && op != "less")
      return Fail(what + "; compare it with \"greater\" or \"less\"");
    if (type == AnimParamType::Int) {
      int32_t i32 = 0;
      if (!FieldTraits<int32_t>::Read(operand, i32, c_)) return Fail(at + ": " + op + ": expected a 32-bit integer");
      cond.threshold = float(i32);
    } else if (!Number(operand, at + ": " + op, cond.threshold)) {
      return false;
    }
    cond.mode = op == "equals"      ? AnimCondition::Mode::Equals
                : op == "notEquals" ? AnimCondition::Mode::NotEquals
                : op == "greater"   ? AnimCondition::Mode::Greater
                                    : AnimCondition::Mode::Less;
    return true;
  }

  AnimGraph& out_;
  LoadContext& c_;
};

}  // namespace

namespace {

// A load context for reading a clip outside a scene: the first fault is kept as the error.
class ClipErrors final : public LoadContext {
 public:
  explicit ClipErrors(std::string root) : root_(std::move(root)) {}
  void Fail(const std::string& m) override {
    // Keeps the first fault, which is the one closest to the cause; later ones are dropped.
    if (error.empty()) error = m;
  }
  // A clip consists of numbers, paths and event arguments, so each of these scene lookups counts
  // as a fault in one.
  void ResolveObject(const std::string&, std::function<void(SceneObject*)>) override { Fail("no references in a clip"); }
  void ResolveTemplate(const std::string&, std::function<void(SceneObject*)>) override { Fail("no templates in a clip"); }
  std::shared_ptr<void> LoadAsset(std::type_index, const std::string&) override {
    Fail("no assets in a clip");
    return nullptr;
  }
  void ReadHook(const JsonValue&, SceneHook&) override { Fail("no hooks in a clip"); }
  std::string rootPath() const override { return root_; }
  std::string error;

 private:
  std::string root_;
};

// Weak pointers let a clip go once no state or animator holds it. The expired entry stays in the
// map and is overwritten when that file is loaded again.
std::map<std::string, std::weak_ptr<const AnimClip>>& ClipFiles() {
  static std::map<std::string, std::weak_ptr<const AnimClip>> files;
  return files;
}

}  // namespace

std::shared_ptr<const AnimClip> ControllerReader::LoadClip(const std::string& root, const std::string& rel,
                                                           const std::function<void(const std::string&)>& fail) {
  namespace fs = std::filesystem;
  // Any ".." in the text is refused, even inside a file name such as "a..b.json"; the test does
  // not split the path into folders.
  if (fs::path(rel).is_absolute() || rel.find("..") != std::string::npos) {
    fail("clip file '" + rel + "' must be a path inside scenes/");
    return nullptr;
  }
  std::string label = "scenes/" + rel;
  std::string full = (fs::path(root) / "scenes" / rel).string();
  // While someone holds the clip every request gets the same object and the file is not read
  // again, so edits on disk show up only after the last holder has gone. The root is part of the
  // key, so equal names under two roots stay apart.
  if (auto hit = ClipFiles()[full].lock()) return hit;
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    fail(label + ": cannot open the clip file");
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json doc;
  try {
    // The parser reports bad input by throwing; the catch turns that into a message for `fail`, so
    // the exception does not reach the scene loader.
    doc = nlohmann::ordered_json::parse(text.str());
  } catch (const nlohmann::ordered_json::parse_error& e) {
    fail(label + ": not valid JSON: " + e.what());
    return nullptr;
  }
  auto clip = std::make_shared<AnimClip>();
  std::string error;
  if (!ReadAnimClip(detail::JsonAccess::View(doc), *clip, error)) {
    fail(label + ": " + error);
    return nullptr;
  }
  clip->name = rel;
  // Stored only after a complete read. A broken file leaves no entry, so the next request tries it
  // again and reports the fault again.
  ClipFiles()[full] = clip;
  return clip;
}

bool ReadAnimClip(const JsonValue& v, AnimClip& out, std::string& error) {
  ClipErrors errors(App::RootPath());
  // The reader's constructor wants a graph, but Clip() doesn't touch it.
  AnimGraph unused;
  // Both tests are needed for a true result: the reader must finish and no fault may have been
  // recorded along the way.
  bool ok = ControllerReader(unused, errors).Clip(v, "", out) && errors.error.empty();
  error = errors.error;
  return ok;
}

bool FieldTraits<AnimGraph>::Read(const JsonValue& v, AnimGraph& out, LoadContext& c) {
  return ControllerReader(out, c).Read(v);
}

bool FieldTraits<AnimClipSet>::Read(const JsonValue& v, AnimClipSet& out, LoadContext& c) {
  if (!v.isObject()) return false;
  // Reading replaces the whole set. When a clip fails, the ones read before it remain in `out`, so
  // its content counts only after true.
  out.clips.clear();
  AnimGraph unused;
  ControllerReader reader(unused, c);
  for (const std::string& name : v.memberNames()) {
    if (name.empty()) {
      c.Fail("a clip needs a non-empty name");
      return false;
    }
    auto clip = std::make_shared<AnimClip>();
    if (!reader.Clip(v[name], "'" + name + "'", *clip)) return false;
    clip->name = name;
    out.clips.push_back(std::move(clip));
  }
  return true;
}

// Points at the entry inside `clips`, so the result is valid only until that list changes. Copy
// the shared pointer to keep the clip, as ResolveClips does. Null means no clip of that name.
const std::shared_ptr<const AnimClip>* AnimClipSet::Find(std::string_view name) const {
  for (const auto& c : clips)
    if (c->name == name) return &c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Sampling clips
// ---------------------------------------------------------------------------------------------

namespace {
// The pair of keys around `time`: the index of the later one (1..size-1) and the fraction.
size_t Segment(const std::vector<AnimKey>& keys, float time, float& fraction) {
  // Only valid for a time at or after the first key and before the last; both samplers deal with
  // the ends first. With keys at 0, 0.5 and 1, time 0.6 gives index 2 and the fraction (0.6 - 0.5)
  // / 0.5 = 0.2.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimKey& k) { return t < k.time; });
  size_t i = size_t(it - keys.begin());  // first key after `time`, 1..size-1 here
  float t0 = keys[i - 1].time, t1 = keys[i].time;
  fraction = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
  return i;
}
}  // namespace

Vec3 AnimClip::SampleVec(const std::vector<AnimKey>& keys, float time) {
  if (keys.empty()) return {};
  // Outside the keys the nearest end holds, with no extrapolation. These two tests also meet
  // Segment's precondition, and they cover a list with a single key.
  if (time <= keys.front().time) return keys.front().vec;
  if (time >= keys.back().time) return keys.back().vec;
  float f = 0;
  size_t i = Segment(keys, time, f);
  return Lerp(keys[i - 1].vec, keys[i].vec, f);
}

Quat AnimClip::SampleRot(const std::vector<AnimKey>& keys, float time) {
  if (keys.empty()) return Quat::Identity();
  if (time <= keys.front().time) return keys.front().rot;
  if (time >= keys.back().time) return keys.back().rot;
  float f = 0;
  size_t i = Segment(keys, time, f);
  const AnimKey& b = keys[i];
  // No arc was stored for this pair because the two rotations nearly coincide, so the general
  // Slerp takes over.
  if (b.arc <= 0) return Slerp(keys[i - 1].rot, b.rot, f);
  const Quat& a = keys[i - 1].rot;
  // Spherical interpolation with the arc worked out at load time, leaving two sines per sample.
  // Halfway through a quarter turn both weights are sin(0.3927) * 1.4142 = 0.5412, and the result
  // keeps unit length without normalising.
  float wa = std::sin((1 - f) * b.arc) * b.invSinArc, wb = std::sin(f * b.arc) * b.invSinArc;
  return Quat{a.x * wa + b.rot.x * wb, a.y * wa + b.rot.y * wb, a.z * wa + b.rot.z * wb, a.w * wa + b.rot.w * wb};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Parameters
// ---------------------------------------------------------------------------------------------

void Animator::EnsureReady() const {
  // A controller replaced in code since the last start gets a fresh start too.
  if (ready_ && values_.size() == controller.parameters.size() && state_ < int32_t(controller.states.size()) &&
      (state_ >= 0 || controller.states.empty()))
    return;
  ready_ = true;
  // Throws away whatever was set before, including triggers still waiting, and goes back to the
  // controller's defaults.
  values_.assign(controller.parameters.size(), Value{});
  for (size_t i = 0; i < values_.size(); ++i) {
    const AnimParam& p = controller.parameters[i];
    values_[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
  }
  // A default index outside the list is pulled to its nearest end. With no states at all the
  // result is -1, which OnFrame and the getters test for.
  state_ = controller.states.empty() ? -1 : std::clamp(controller.defaultState, 0, int32_t(controller.states.size()) - 1);
  time_ = 0;
  // Makes the next ResolveClips rebuild the event lists, which must match the states of the
  // controller now in place.
  resolved_ = false;
}

// Links states to their clips once per start. Afterwards events_ runs parallel to
// controller.states, which Advance relies on when it indexes both with state_.
void Animator::ResolveClips() {
  EnsureReady();
  if (resolved_) return;
  resolved_ = true;
  events_.assign(controller.states.size(), {});
  for (size_t i = 0; i < controller.states.size(); ++i) {
    AnimState& st = controller.states[i];
    // A motion already set, such as one from a clip file, wins over a clip of the same name in the
    // set.
    if (!st.motion)
      if (const auto* c = clips.Find(st.clip)) st.motion = *c;
    // A state without its own length takes the clip's. This has to happen before progress() or
    // Advance use the length.
    if (st.motion && !st.lengthGiven) st.length = st.motion->length;
    std::vector<ClipEvent>& ev = events_[i];
    ev = st.events;
    // The state's events go in first and the sort is stable, so at equal times they fire before
    // those of the clip.
    if (st.motion) ev.insert(ev.end(), st.motion->events.begin(), st.motion->events.end());
    std::stable_sort(ev.begin(), ev.end(), [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }
  // A count that entered_ won't reach in practice, so the next Pose binds its transforms anew.
  boundEntered_ = ~uint64_t(0);
}

// `name` is the key that silences repeats, and it need not be a parameter: Pose passes a key made
// of clip and path. A later fault under the same key is not logged, even with another message.
void Animator::Warn(std::string_view name, const std::string& message) const {
  if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
  warned_.emplace_back(name);
  Log::Error("Animator on '" + sceneObject()->path() + "': " + message);
}

const Animator::Value* Animator::Param(std::string_view name, AnimParamType type) const {
  EnsureReady();
  int32_t i = controller.FindParameter(name);
  if (i < 0) {
    Warn(name, "no parameter named '" + std::string(name) + "'");
    return nullptr;
  }
  AnimParamType actual = controller.parameters[size_t(i)].type;
  // A trigger reads as a bool.
  bool fits = actual == type || (type == AnimParamType::Bool && actual == AnimParamType::Trigger);
  if (!fits) {
    Warn(name, "parameter '" + std::string(name) + "' is a " + TypeName(actual) + ", not a " + TypeName(type));
    return nullptr;
  }
  // Leads into values_, which EnsureReady may reassign, so callers use it on the spot and don't
  // store it.
  return &values_[size_t(i)];
}

// Shares the lookup with the const version. Casting const away is fine here because this overload
// is only reached on a non-const animator.
Animator::Value* Animator::Param(std::string_view name, AnimParamType type) {
  return const_cast<Value*>(static_cast<const Animator*>(this)->Param(name, type));
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Value* v = Param(name, AnimParamType::Float)) v->f = value;
}
void Animator::SetInteger(std::string_view name, int32_t value) {
  if (Value* v = Param(name, AnimParamType::Int)) v->i = value;
}
void Animator::SetBool(std::string_view name, bool value) {
  // Param would accept a trigger where a bool is asked for, so triggers must be turned away before
  // it is called.
  if (controller.FindParameter(name) >= 0 &&
      controller.parameters[size_t(controller.FindParameter(name))].type == AnimParamType::Trigger) {
    Warn(name, "parameter '" + std::string(name) + "' is a trigger; use SetTrigger");
    return;
  }
  if (Value* v = Param(name, AnimParamType::Bool)) v->b = value;
}
// The trigger waits until a transition that names it is taken or ResetTrigger clears it, however
// many frames that needs.
void Animator::SetTrigger(const std::string& name) {
  if (Value* v = Param(name, AnimParamType::Trigger)) v->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  if (Value* v = Param(name, AnimParamType::Trigger)) v->b = false;
}
// Falls back to 0 for an unknown or mistyped name, which Param logs once.
float Animator::GetFloat(std::string_view name) const {
  const Value* v = Param(name, AnimParamType::Float);
  return v ? v->f : 0.0f;
}
int32_t Animator::GetInteger(std::string_view name) const {
  const Value* v = Param(name, AnimParamType::Int);
  return v ? v->i : 0;
}
bool Animator::GetBool(std::string_view name) const {
  const Value* v = Param(name, AnimParamType::Bool);
  return v && v->b;
}
// Does not log and does not check the type, so code can ask before it sets an optional parameter.
bool Animator::HasParameter(std::string_view name) const { return controller.FindParameter(name) >= 0; }

// ---------------------------------------------------------------------------------------------
// [SECTION] States, transitions and the clock
// ---------------------------------------------------------------------------------------------

int32_t Animator::currentState() const {
  EnsureReady();
  return state_;
}

const std::string& Animator::currentStateName() const {
  // The function returns a reference, so the case without a state needs a string that outlives the
  // call.
  static const std::string none;
  int32_t s = currentState();
  return s < 0 ? none : controller.states[size_t(s)].name;
}

bool Animator::IsInState(std::string_view name) const { return currentState() >= 0 && currentStateName() == name; }

float Animator::stateTime() const {
  EnsureReady();
  // The clock keeps counting through loops and is not wrapped to the clip's length.
  return float(time_);
}

float Animator::progress() const {
  int32_t s = currentState();
  // Goes past 1 once the length has been played: 3 seconds into a looping 2 second state gives
  // 1.5. Exit times are measured against this value.
  return s < 0 ? 0.0f : float(time_ / controller.states[size_t(s)].length);
}

void Animator::Enter(int32_t state) {
  state_ = state;
  time_ = 0;
  // Counts entries, not states, so entering the same state again is noticed too. Advance and Pose
  // compare it with a count they saved.
  ++entered_;
  // Cleared here so that Play starts without a blend; TryTransitions sets its own blend
  // afterwards.
  pendingBlend_ = 0;
}

// Jumps straight to the state, ignoring transitions and conditions. Naming the current state
// starts it over; an unknown name is logged and changes nothing.
void Animator::Play(const std::string& name) {
  EnsureReady();
  int32_t s = controller.FindState(name);
  if (s < 0) {
    Log::Error("Animator on '" + sceneObject()->path() + "': Play: no state named '" + name + "'");
    return;
  }
  Enter(s);
}

void Animator::Restart() {
  // Clearing the flag forces EnsureReady to do its full reset. It doesn't touch entered_, hence
  // the extra count below, which makes Pose bind again and stops a running Advance.
  ready_ = false;
  EnsureReady();
  ++entered_;
}

// Expects indices that the reader has checked and values_ of matching size; it does no range
// checks of its own.
bool Animator::Holds(const AnimCondition& c) const {
  const AnimParam& p = controller.parameters[size_t(c.parameter)];
  const Value& v = values_[size_t(c.parameter)];
  switch (p.type) {
    case AnimParamType::Trigger: return v.b;
    case AnimParamType::Bool: return v.b == (c.threshold != 0);
    case AnimParamType::Int:
      switch (c.mode) {
        case AnimCondition::Mode::Equals: return float(v.i) == c.threshold;
        case AnimCondition::Mode::NotEquals: return float(v.i) != c.threshold;
        case AnimCondition::Mode::Greater: return float(v.i) > c.threshold;
        case AnimCondition::Mode::Less: return float(v.i) < c.threshold;
        default: return false;
      }
    case AnimParamType::Float:
      // Equality is not offered for floats, so any mode but these two gives false and the
      // transition stays shut.
      return c.mode == AnimCondition::Mode::Greater ? v.f > c.threshold
             : c.mode == AnimCondition::Mode::Less  ? v.f < c.threshold
                                                        : false;
  }
  return false;
}

bool Animator::TryTransitions() {
  // "any" transitions first, then the current state's own, each in file order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimTransition& t : controller.transitions) {
      bool any = t.from == AnimTransition::kFromAnyState;
      // The first pass takes only wildcard transitions, the second only those leaving the current
      // state.
      if (pass == 0 ? !any : t.from != state_) continue;
      // Without this a wildcard whose condition stays true, such as a bool, would enter its own
      // target again every frame and hold it at its start.
      if (any && t.to == state_ && !t.canReenter) continue;
      if (t.waitsForExit && progress() < t.exitTime) continue;
      bool ok = true;
      for (const AnimCondition& c : t.conditions) ok = ok && Holds(c);
      if (!ok) continue;
      // Triggers are spent only once the transition is certain. One that is set while another
      // condition fails stays set for a later frame.
      for (const AnimCondition& c : t.conditions)
        if (controller.parameters[size_t(c.parameter)].type == AnimParamType::Trigger)
          values_[size_t(c.parameter)].b = false;  // used up
      Enter(t.to);
      // Must come after Enter, which resets it to 0. Returning right away limits a frame to one
      // transition.
      pendingBlend_ = t.blend;
      return true;
    }
  }
  return false;
}

void Animator::Advance(double dt) {
  const AnimState& s = controller.states[size_t(state_)];
  const std::vector<ClipEvent>& events = events_[size_t(state_)];
  double from = time_, to = time_ + dt;
  // Remembers which entry this step belongs to, since a fired event may call Play or Restart.
  uint64_t entered = entered_;
  if (!events.empty()) {
    double len = s.length;
    // Passes of the clip that [from, to) touches; a state that does not loop has one.
    double firstPass = s.loop ? std::floor(from / len) : 0;
    // For a 2 second loop going from 1.9 to 2.1 the passes are 0 and 1, so an event at 0.05 falls
    // at 2.05 and fires. A state that does not loop has only pass 0, which keeps its events from
    // repeating.
    double lastPass = s.loop ? std::floor(to / len) : 0;
    constexpr double kMaxPasses = 1000;  // a very short loop in a long frame
    // Keeps only the latest passes: a 0.0001 second loop in a 0.5 second frame spans about 5000,
    // and the oldest 4000 or so are skipped.
    if (lastPass - firstPass > kMaxPasses) firstPass = lastPass - kMaxPasses;
    for (double pass = firstPass; pass <= lastPass; ++pass) {
      for (const ClipEvent& e : events) {
        double at = pass * len + e.time;
        // The start counts and the end does not, so an event at time 0 fires in the first step and
        // one exactly on a frame boundary fires once, in the following step.
        if (at < from || at >= to) continue;
        Fire(s, e);
        // Leaves before the clock is written below, which would overwrite the time a new state has
        // just been given. The remaining events of this step are dropped.
        if (entered_ != entered || !ready_ || !sceneObject()->activeInTree()) return;  // the event moved us on
      }
    }
  }
  time_ = to;
}

void Animator::OnFrame() {
  ResolveClips();
  if (state_ < 0) return;
  // A negative speed counts as 0, so the clock cannot run backwards.
  double dt = double(Clock::FrameTime()) * std::max(0.0f, speed);
  if (dt <= 0) return;  // time stands still: no transitions, no events, no motion
  // Comes before Advance so that a newly entered state already moves this frame, at its own speed,
  // which is looked up after the transition.
  TryTransitions();
  Advance(dt * controller.states[size_t(state_)].speed);
  // An event handler may have restarted the animator or switched its object off during Advance, so
  // all of this is tested again before posing.
  if (ready_ && resolved_ && state_ >= 0 && sceneObject()->activeInTree()) Pose();
}

// Links the clips ahead of the first frame, so lengths taken from clips are already known to
// progress().
void Animator::OnCreate() { ResolveClips(); }

void Animator::OnActivated() {
  // The restart happens on switching on, not off. Parameters set while the object was off are
  // therefore reset, unless keepStateWhenOff is set.
  if (rebindOnEnable_) Restart();
  rebindOnEnable_ = false;
}

void Animator::OnDeactivated() { rebindOnEnable_ = !keepStateWhenOff; }

// ---------------------------------------------------------------------------------------------
// [SECTION] Animation events
// ---------------------------------------------------------------------------------------------

void Animator::Fire(const AnimState& s, const ClipEvent& e) {
  std::string where = "animation event '" + e.method + "' at " + Seconds(e.time) + " s of state '" + s.name +
                      "' on '" + sceneObject()->path() + "'";
  // The first component with a method of that name decides the matter: if the argument does not
  // suit it, the search ends with an error and later components are not tried.
  for (Component* c : sceneObject()->GetAll<Component>()) {
    const ClassInfo* cls = c->classInfo();
    const MethodInfo* m = cls ? cls->FindMethod(e.method) : nullptr;
    if (!m) continue;
    // A copy, since the conversion below changes it and the event will be fired again.
    Arg arg = e.arg;
    bool none = std::holds_alternative<std::monostate>(arg);
    // An event without an argument suits every method, and a method without a parameter suits
    // every event.
    bool fits = none || m->arg == ArgKind::None;
    switch (m->arg) {
      case ArgKind::None: break;
      case ArgKind::Int: fits = fits || std::holds_alternative<int32_t>(arg); break;
      case ArgKind::Float:
        // An argument written as "2" was read as an integer, so it is converted here to reach a
        // float method as 2.0.
        if (auto* i = std::get_if<int32_t>(&arg)) arg = float(*i);
        fits = fits || std::holds_alternative<float>(arg);
        break;
      case ArgKind::Bool: fits = fits || std::holds_alternative<bool>(arg); break;
      case ArgKind::String: fits = fits || std::holds_alternative<std::string>(arg); break;
    }
    if (!fits) {
      Log::Error(where + ": its argument does not suit " + cls->name + "." + e.method);
      return;
    }
    // The method may change state, restart or switch off this very animator; Advance checks for
    // that after each event.
    m->call(c, arg);
    return;
  }
  Log::Error(where + ": no component of the object has a registered method of that name");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Posing
// ---------------------------------------------------------------------------------------------

void Animator::Pose() {
  const AnimState& s = controller.states[size_t(state_)];
  const std::shared_ptr<const AnimClip>& clip = s.motion;
  if (boundEntered_ != entered_ || boundClip_ != clip) {
    // A new state (or the same one entered again): find the transforms its clip moves.
    boundEntered_ = entered_;
    // Holding the clip here also keeps its tracks alive, which the entries of bound_ point into.
    boundClip_ = clip;
    settled_ = false;
    // The blend set by the transition is handed over once, so a later binding without a transition
    // starts at full weight.
    blend_ = pendingBlend_;
    pendingBlend_ = 0;
    bound_.clear();
    if (clip) {
      Transform* self = transform();
      for (const AnimTrack& t : clip->tracks) {
        // An empty path means the animated object itself; other paths are looked up below it.
        Transform* target = t.path.empty() ? self : self->Find(t.path);
        if (!target) {
          // The key joins clip and path, so each missing path is logged once per clip name, not on
          // every entry into the state.
          Warn("clip " + clip->name + " " + t.path,
               "clip '" + clip->name + "' of state '" + s.name + "': no object at path '" + t.path + "'; its track is skipped");
          continue;
        }
        // Saves the pose at the moment of entry, whatever the last state left behind; a blend
        // starts from it.
        Bound b{Ref<Transform>(target), &t, target->localPosition(), target->localScale(), target->localRotation()};
        if (clip->relative) {
          // The pose it rests in: where it stood when this animator first moved it.
          const Rest* found = nullptr;
          // The rest pose must be reused. If a door resting at height 0 were left at 2 by a clip
          // that lifts it by 2, taking a new rest pose on the next entry would lift it to 4.
          for (const Rest& r : rest_)
            if (r.transform.get() == target) found = &r;
          if (!found) {
            rest_.push_back({Ref<Transform>(target), target->localPosition(), target->localScale(), target->localRotation()});
            found = &rest_.back();
          }
          b.restPosition = found->position;
          b.restScale = found->scale;
          b.restRotation = found->rotation;
        }
        bound_.push_back(b);
      }
    }
  }
  if (!clip || settled_) return;
  double t = time_;
  // Loops wrap at the state's length, which may differ from the clip's.
  if (s.loop) t = std::fmod(t, double(s.length));
  // If the state is longer than its clip, the last pose fills the gap: with a 3 second loop over a
  // 2 second clip, time 5.5 wraps to 2.5 and samples at 2.
  float at = float(std::min(t, double(clip->length)));
  // A blend fades the clip in from the pose found on entry, over the first blend_ seconds.
  float w = blend_ > 0 ? float(std::min(1.0, time_ / double(blend_))) : 1.0f;
  for (const Bound& b : bound_) {
    Transform* tr = b.transform.get();
    // An object that has gone since binding is skipped; the other tracks carry on.
    if (!tr) continue;
    const AnimTrack& k = *b.track;
    const bool rel = clip->relative;
    if (!k.position.empty()) {
      Vec3 p = AnimClip::SampleVec(k.position, at);
      if (rel) p = b.restPosition + p;
      // The weight grows evenly: 0.05 seconds into a 0.2 second blend it is 0.25. From 1 on the
      // sampled value is used as it is.
      if (w < 1) p = Lerp(b.fromPosition, p, w);
      // Writes only real changes, so a channel that stands still does not touch the transform each
      // frame.
      if (!(p == tr->localPosition())) tr->SetLocalPosition(p);
    }
    if (!k.rotation.empty()) {
      Quat q = AnimClip::SampleRot(k.rotation, at);
      // The order matters: with the rest rotation on the left, the clip turns the object about its
      // resting axes, not those of its parent.
      if (rel) q = b.restRotation * q;
      if (w < 1) q = Slerp(b.fromRotation, q, w);
      if (!(q == tr->localRotation())) tr->SetLocalRotation(q);
    }
    if (!k.scale.empty()) {
      Vec3 sc = AnimClip::SampleVec(k.scale, at);
      // Relative scales multiply, so a key of 1 leaves the size alone and 1.5 on a rest scale of 2
      // gives 3.
      if (rel) sc = {b.restScale.x * sc.x, b.restScale.y * sc.y, b.restScale.z * sc.z};
      if (w < 1) sc = Lerp(b.fromScale, sc, w);
      if (!(sc == tr->localScale())) tr->SetLocalScale(sc);
    }
  }
  // Past the end of a clip that does not loop the pose holds: written once, then left alone.
  if (!s.loop && t >= double(clip->length) && w >= 1) settled_ = true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Registration
// ---------------------------------------------------------------------------------------------

void Animator::Describe(ClassBuilder<Animator>& c) {
  // Fire finds methods by these registered names, so an animation event can, for instance, call
  // Play with a state name. Renaming one breaks the scene data that uses it.
  c.Field("controller", &Animator::controller)
      .Field("clips", &Animator::clips)
      .Field("speed", &Animator::speed)
      .Field("keepStateWhenOff", &Animator::keepStateWhenOff)
      .Method("SetTrigger", &Animator::SetTrigger)
      .Method("ResetTrigger", &Animator::ResetTrigger)
      .Method("SetBoolOn", &Animator::SetBoolOn)
      .Method("SetBoolOff", &Animator::SetBoolOff)
      .Method("Play", &Animator::Play)
      .Method("Restart", &Animator::Restart);
}

void RegisterAnimClasses() {
  // Lives for the whole program, so repeated calls from different places register the class once.
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Register<Animator>("Animator");
}

}  // namespace dh
