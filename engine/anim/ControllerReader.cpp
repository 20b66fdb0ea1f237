// Reading an animator's controller from scene data: parameters, states, the default state and
// transitions with their conditions. The first fault refuses the scene, naming its place.
#include "engine/anim/AnimReading.h"

namespace dh {

// Turns a controller's JSON into an AnimGraph in which names have become indexes.
// FieldTraits<AnimGraph>::Read makes a ControllerReader, whose Read takes parameters first, then
// states, then the default state and transitions, because the later sections look names up in the
// lists the earlier ones filled. The two Find methods serve both that lookup and the test for
// duplicates, giving -1 when nothing matches. Each entry is built in a local object and added to
// the graph only once all its fields have passed.
int32_t AnimGraph::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int32_t(i);
  return -1;
}

// Conditions keep this index, and the running animator uses it for both the parameter list and its
// list of current values, so the order of parameters must not change once a controller is read.
int32_t AnimGraph::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int32_t(i);
  return -1;
}

namespace {

// Fills the caller's graph in place, so a refused read leaves it holding whatever was accepted
// before the fault.
class ControllerReader : public AnimDataReader {
 public:
  ControllerReader(AnimGraph& out, LoadContext& c) : AnimDataReader(c), out_(out) {}

  bool Read(const JsonValue& v) {
    if (!v.isObject()) return false;  // the loader says what it expected
    if (!OnlyKeys(v, "", {"parameters", "states", "transitions", "defaultState"})) return false;
    // Starting from an empty graph matters when `out` was filled before: old names would be taken
    // for duplicates, and old states could satisfy a transition.
    out_ = AnimGraph{};
    if (v.has("parameters") &&
        !EachObject(v["parameters"], "parameters", "\"name\" and \"type\"", {"name", "type", "default"},
                    [&](const JsonValue& p, std::string& at) { return Parameter(p, at); }))
      return false;
    if (v.has("states") &&
        !EachObject(v["states"], "states", "a \"name\"", {"name", "clip", "length", "speed", "loop", "events"},
                    [&](const JsonValue& s, std::string& at) { return State(s, at); }))
      return false;
    // Looked up only after the states are in the graph. The order of keys in the JSON does not
    // matter, since each section is fetched by name.
    if (v.has("defaultState")) {
      JsonValue d = v["defaultState"];
      if (!d.isString()) return Fail("defaultState: expected a state name");
      out_.defaultState = out_.FindState(d.asString());
      if (out_.defaultState < 0) return Fail("defaultState: no state named '" + d.asString() + "'");
    }
    if (v.has("transitions") &&
        !EachObject(v["transitions"], "transitions", "\"from\" and \"to\"",
                    {"from", "to", "conditions", "exitTime", "canReenter", "blend"},
                    [&](const JsonValue& t, std::string& at) { return Transition(t, at); }))
      return false;
    return true;
  }

 private:
  bool Parameter(const JsonValue& p, std::string& at) {
    AnimParam param;
    if (!Name(p, at, param.name)) return false;
    // The new parameter is not in the list yet, so a match can only be an earlier one.
    if (out_.FindParameter(param.name) >= 0) return Fail(at + ": a second parameter of that name");
    std::string type = p["type"].isString() ? p["type"].asString() : "";
    if (type == "float") param.type = AnimParamType::Float;
    else if (type == "int") param.type = AnimParamType::Int;
    else if (type == "bool") param.type = AnimParamType::Bool;
    else if (type == "trigger") param.type = AnimParamType::Trigger;
    else return Fail(at + ": \"type\" must be \"float\", \"int\", \"bool\" or \"trigger\"");
    // The type has to be set by now, since Default picks the field to fill, and the values to
    // accept, from it.
    if (p.has("default") && !Default(p["default"], at, param)) return false;
    out_.parameters.push_back(std::move(param));
    return true;
  }

  bool Default(const JsonValue& d, const std::string& at, AnimParam& param) {
    switch (param.type) {
      case AnimParamType::Float: return Number(d, at + ": default", param.defaultFloat);
      case AnimParamType::Int: {
        int32_t i32 = 0;
        if (!FieldTraits<int32_t>::Read(d, i32, c_)) return Fail(at + ": default: expected a 32-bit integer");
        param.defaultInt = i32;
        return true;
      }
      case AnimParamType::Bool:
        if (!d.isBool()) return Fail(at + ": default: expected true or false");
        param.defaultBool = d.asBool();
        return true;
      case AnimParamType::Trigger: return Fail(at + ": a trigger has no default");
    }
    return true;
  }

  // The length comes from "length" if given, else from a clip file; failing both, it keeps its
  // initial value until AnimatorRun::ResolveClips finds the clip by name.
  bool State(const JsonValue& s, std::string& at) {
    AnimState st;
    if (!Name(s, at, st.name)) return false;
    // Transition tests "from" for this word before it looks for a state, so a state called that
    // could never be named as a source.
    if (st.name == "any") return Fail(at + ": \"any\" stands for any state and cannot name one");
    if (out_.FindState(st.name) >= 0) return Fail(at + ": a second state of that name");
    // Without "clip" the state's own name is the key looked up among the animator's clips. Only a
    // "clip" that is written out can load a file here.
    st.clip = st.name;
    if (s.has("clip")) {
      if (!s["clip"].isString()) return Fail(at + ": clip: expected a string");
      st.clip = s["clip"].asString();
      // A null clip means the load failed and LoadClip has already reported why, so there is
      // nothing to add.
      if (IsClipFile(st.clip) && !(st.motion = LoadClip(st.clip, at + ": clip"))) return false;
    }
    if (s.has("length")) {
      if (!Number(s["length"], at + ": length", st.length)) return false;
      // Progress and the passes of a loop are found by dividing by the length, so zero must not
      // get through. Written as a negated test, it refuses NaN too.
      if (!(st.length > 0)) return Fail(at + ": length must be above 0 seconds");
      // Stops ResolveClips from replacing this length with the clip's own.
      st.lengthGiven = true;
    } else if (st.motion) {
      st.length = st.motion->length;
    }
    const std::string pre = at + ": ";
    if (!NotNegative(s, "speed", pre, st.speed) || !Flag(s, "loop", pre, st.loop)) return false;
    // Without a length or a clip file the state's length is only known once the animator
    // finds its clip, so its events are bounded then.
    float bound = st.lengthGiven || st.motion ? st.length : -1;
    if (s.has("events") && !Events(s["events"], at, bound, st.events)) return false;
    out_.states.push_back(std::move(st));
    return true;
  }

  bool Transition(const JsonValue& t, std::string& at) {
    AnimTransition tr;
    if (!t["from"].isString()) return Fail(at + ": \"from\" must be a state name or \"any\"");
    std::string from = t["from"].asString();
    if (from == "any") {
      tr.from = AnimTransition::kFromAnyState;
    } else if ((tr.from = out_.FindState(from)) < 0) {
      return Fail(at + ": from: no state named '" + from + "'");
    }
    if (!t["to"].isString()) return Fail(at + ": \"to\" must be a state name");
    std::string to = t["to"].asString();
    // "any" is refused here without a test of its own, because no state can bear that name.
    if ((tr.to = out_.FindState(to)) < 0) return Fail(at + ": to: no state named '" + to + "'");
    // Faults from here on name both ends, as in "(idle -> run)".
    at += " (" + from + " -> " + to + ")";
    const std::string pre = at + ": ";
    // The key's presence counts, not its value: an exitTime of 0 still makes a transition that
    // needs no conditions. The value is compared with Animator::progress, so it is in lengths of
    // the state: 0.5 in a state of 2 s means 1 s, and 2 in a loop means after two full passes.
    tr.waitsForExit = t.has("exitTime");
    if (!NotNegative(t, "exitTime", pre, tr.exitTime) || !NotNegative(t, "blend", pre, tr.blend) ||
        !Flag(t, "canReenter", pre, tr.canReenter))
      return false;
    if (t.has("conditions") &&
        !EachObject(t["conditions"], at + ": conditions", "\"param\"", {"param", "equals", "notEquals", "greater", "less"},
                    [&](const JsonValue& c, std::string& cat) {
                      AnimCondition cond;
                      if (!Condition(c, cat, cond)) return false;
                      tr.conditions.push_back(cond);
                      return true;
                    }))
      return false;
    // TryTransitions treats an empty list of conditions as met, so without an exit time this
    // transition would be taken as soon as its source state was playing. An empty "conditions"
    // array is caught here as well.
    if (tr.conditions.empty() && !tr.waitsForExit) return Fail(at + ": a transition needs conditions or an exit time");
    out_.transitions.push_back(std::move(tr));
    return true;
  }

  // Reduces a condition to a parameter index, a mode and a float threshold. The parameter's type
  // decides which operators are allowed, so AnimatorRun::Holds can rely on the pairing.
  bool Condition(const JsonValue& v, const std::string& at, AnimCondition& cond) {
    if (!v["param"].isString()) return Fail(at + ": \"param\" must be a parameter name");
    std::string name = v["param"].asString();
    cond.parameter = out_.FindParameter(name);
    if (cond.parameter < 0) return Fail(at + ": no parameter named '" + name + "'");
    AnimParamType type = out_.parameters[size_t(cond.parameter)].type;
    std::vector<std::string> ops;
    // Gathers every operator present rather than stopping at the first, so that both none and two
    // or more are refused below.
    for (const char* op : {"equals", "notEquals", "greater", "less"})
      if (v.has(op)) ops.emplace_back(op);
    std::string what = at + ": '" + name + "' is a " + TypeName(type);
    if (type == AnimParamType::Trigger) {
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
      // Holds reads any threshold other than 0 as true, so "equals": false is stored as 0 and is
      // met while the value is false.
      cond.threshold = operand.asBool() ? 1.0f : 0.0f;
      return true;
    }
    // Holds compares floats only by Greater and Less; another mode would never be met.
    if (type == AnimParamType::Float && op != "greater" && op != "less")
      return Fail(what + "; compare it with \"greater\" or \"less\"");
    if (type == AnimParamType::Int) {
      int32_t i32 = 0;
      if (!FieldTraits<int32_t>::Read(operand, i32, c_)) return Fail(at + ": " + op + ": expected a 32-bit integer");
      cond.threshold = float(i32);
    } else if (!Number(operand, at + ": " + op, cond.threshold)) {
      return false;
    }
    // `op` came from the fixed list above, so the last arm can only be "less".
    cond.mode = op == "equals"      ? AnimCondition::Mode::Equals
                : op == "notEquals" ? AnimCondition::Mode::NotEquals
                : op == "greater"   ? AnimCondition::Mode::Greater
                                    : AnimCondition::Mode::Less;
    return true;
  }

  // A parameter's or state's "name" (a non-empty string), added to `at` for what follows.
  bool Name(const JsonValue& v, std::string& at, std::string& name) {
    if (!v["name"].isString() || v["name"].asString().empty()) return Fail(at + ": \"name\" must be a non-empty string");
    name = v["name"].asString();
    at += " '" + name + "'";
    return true;
  }

  // A clip file under scenes/, read once and shared; a fault names the file and the field.
  std::shared_ptr<const AnimClip> LoadClip(const std::string& rel, const std::string& at) {
    return LoadClipFile(c_.rootPath(), rel, [&](const std::string& m) { Fail(at + ": " + m); });
  }

  AnimGraph& out_;
};

}  // namespace

bool FieldTraits<AnimGraph>::Read(const JsonValue& v, AnimGraph& out, LoadContext& c) {
  return ControllerReader(out, c).Read(v);
}

}  // namespace dh
