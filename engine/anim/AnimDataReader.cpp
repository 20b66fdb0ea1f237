// The steps the controller and clip readers share: keys, numbers and animation events.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/anim/AnimReading.h"

namespace dh {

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

// Returns false whatever happens, so a reading step can record the fault and stop in one `return
// Fail(...)`.
bool AnimDataReader::Fail(const std::string& m) {
  c_.Fail(m);
  return false;
}

// Stops at the first key that is not allowed. An empty `at` leaves the place out of the message,
// which suits the top-level object.
bool AnimDataReader::OnlyKeys(const JsonValue& v, const std::string& at, std::initializer_list<const char*> allowed) {
  for (const std::string& k : v.memberNames()) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || k == a;
    if (!ok) return Fail((at.empty() ? "" : at + ": ") + "unknown key '" + k + "'");
  }
  return true;
}

bool AnimDataReader::Number(const JsonValue& v, const std::string& at, float& out) {
  if (!v.isNumber()) return Fail(at + ": expected a number");
  double d = v.asNumber();
  // The check comes after narrowing to float: 1e39 is finite as a double but not as a float. `out`
  // keeps its old value on failure.
  if (!std::isfinite(float(d))) return Fail(at + ": the number is out of range");
  out = float(d);
  return true;
}

namespace {
// An integer literal ("2"), as opposed to a number with a fraction or exponent ("2.0").
bool IsWholeLiteral(const JsonValue& a) {
  // The decision rests on the written form, not the value: "2" is whole, while "2.0" and "2e3" are
  // not, although both equal integers.
  std::string text = a.Dump();
  return text.find_first_of(".eE") == std::string::npos;
}
}  // namespace

// An absent key counts as success and leaves the default in `out`. A negative number has already
// been stored when this returns false, so use `out` only after true.
bool AnimDataReader::NotNegative(const JsonValue& v, const char* key, const std::string& pre, float& out) {
  if (!v.has(key)) return true;
  if (!Number(v[key], pre + key, out)) return false;
  if (out < 0) return Fail(pre + key + " may not be negative");
  return true;
}

bool AnimDataReader::Flag(const JsonValue& v, const char* key, const std::string& pre, bool& out) {
  if (!v.has(key)) return true;
  if (!v[key].isBool()) return Fail(pre + key + ": expected true or false");
  out = v[key].asBool();
  return true;
}

// Appends to `events` and sorts the whole list at the end. A negative `maxTime` turns the upper
// bound off; otherwise a time equal to `maxTime` is still accepted.
bool AnimDataReader::Events(const JsonValue& list, const std::string& stateAt, float maxTime,
                            std::vector<ClipEvent>& events) {
  bool ok = EachObject(list, stateAt + ": events", "\"time\" and \"method\"", {"time", "method", "arg"},
                       [&](const JsonValue& e, const std::string& at) {
                         ClipEvent ev;
                         if (!e.has("time")) return Fail(at + ": \"time\" is missing");
                         if (!Number(e["time"], at + ": time", ev.time)) return false;
                         if (ev.time < 0) return Fail(at + ": time may not be negative");
                         if (maxTime >= 0 && ev.time > maxTime)
                           return Fail(at + ": time must lie within the clip (0 to " + Seconds(maxTime) + " s)");
                         if (!e["method"].isString() || e["method"].asString().empty())
                           return Fail(at + ": \"method\" must be a method name");
                         ev.method = e["method"].asString();
                         if (e.has("arg") && !EventArg(e["arg"], at, ev.arg)) return false;
                         events.push_back(std::move(ev));
                         return true;
                       });
  if (!ok) return false;
  // The stable sort keeps events of equal time in the order they were written, which is also the
  // order they fire in.
  std::stable_sort(events.begin(), events.end(), [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  return true;
}

// An event's argument: a boolean, a string, a 32-bit integer (written without a fraction) or a number.
bool AnimDataReader::EventArg(const JsonValue& a, const std::string& at, Arg& out) {
  if (a.isBool()) {
    out = a.asBool();
  } else if (a.isString()) {
    // Whole literals must be tested before numbers in general, or "arg": 2 would become the float
    // 2.0 and no longer suit a method that takes an integer.
    out = a.asString();
  } else if (a.isNumber() && IsWholeLiteral(a)) {
    int32_t i32 = 0;
    // An integer such as 3000000000 is refused here instead of falling through to the float
    // branch.
    if (!FieldTraits<int32_t>::Read(a, i32, c_)) return Fail(at + ": arg: the integer does not fit in 32 bits");
    out = i32;
  } else if (a.isNumber()) {
    float f = 0;
    if (!Number(a, at + ": arg", f)) return false;
    out = f;
  } else {
    return Fail(at + ": arg must be an integer, a number, a string or a boolean");
  }
  return true;
}

}  // namespace dh
