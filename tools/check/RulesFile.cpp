// [SECTION] index
//   reading helpers   strings, lists of strings, numbers, with the place of a bad member
//   the file          scenes/rules/NAME.json as a document
//   the rules         the "check" member into Rules, with the game's readers
#include "check/RulesFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dh::check {

// =============================================================================================
// [SECTION] reading helpers
// =============================================================================================

namespace {

constexpr int kMaxKinds = 256;  // item kinds are looked up by name among 0 .. kMaxKinds-1

// Reads members of one object; the first wrong one is kept in `error` with its place.
class Reader {
 public:
  // Holds a reference to the caller's string, and an empty string is what ok() takes for success.
  // It must therefore be empty when reading starts, which is why ReadRules clears it first, and it
  // must outlive the Reader.
  explicit Reader(std::string& error) : error_(error) {}

  bool ok() const { return error_.empty(); }
  // Returns false whatever happens, so a reading method can report and leave in one statement. A
  // later failure leaves the text as it is, since it may only follow from the first.
  bool Fail(const std::string& where, const std::string& why) {
    if (error_.empty()) error_ = where + ": " + why;
    return false;
  }
  // A member that is absent counts as read and leaves `out` alone, so the defaults set in Rules.h
  // stand; Bool, Int, Float and Each treat absence the same way. An empty string is accepted here,
  // unlike in Text.
  bool String(const JsonValue& o, const std::string& where, const char* name, std::string& out) {
    if (!o.has(name)) return true;
    JsonValue v = o.member(name);
    if (!v.isString()) return Fail(where + "." + name, std::string("is ") + v.kindName() + ", not a string");
    out = v.asString();
    return true;
  }
  bool Bool(const JsonValue& o, const std::string& where, const char* name, bool& out) {
    if (!o.has(name)) return true;
    JsonValue v = o.member(name);
    if (!v.isBool()) return Fail(where + "." + name, std::string("is ") + v.kindName() + ", not true or false");
    out = v.asBool();
    return true;
  }
  bool Int(const JsonValue& o, const std::string& where, const char* name, int& out, int least) {
    if (!o.has(name)) return true;
    JsonValue v = o.member(name);
    double d = v.asNumber();
    // The range tests come before int(d) because converting a double that does not fit an int is
    // undefined. The last test refuses fractions: 2.5 becomes 2, and 2.0 differs from 2.5, while
    // 3.0 passes as 3.
    if (!v.isNumber() || d < least || d > 1e6 || d != double(int(d)))
      return Fail(where + "." + name, "is " + v.Dump() + ", not a whole number of at least " + std::to_string(least));
    out = int(d);
    return true;
  }
  bool Float(const JsonValue& o, const std::string& where, const char* name, float& out) {
    if (!o.has(name)) return true;
    JsonValue v = o.member(name);
    // Written as !(x > 0) so that zero, negatives and a NaN would all be refused by the one test.
    if (!v.isNumber() || !(v.asNumber() > 0)) return Fail(where + "." + name, "is " + v.Dump() + ", not a number above 0");
    out = float(v.asNumber());
    return true;
  }
  // An array whose elements `each` reads (it gets the element and its place).
  template <class F>
  bool Each(const JsonValue& o, const std::string& where, const char* name, F each) {
    if (!o.has(name)) return true;
    JsonValue v = o.member(name);
    if (!v.isArray()) return Fail(where + "." + name, std::string("is ") + v.kindName() + ", not an array");
    // `each` returns nothing; it reports through Fail, and the ok() in the condition then ends the
    // loop before the next element. The place passed on reads like check.gates[2], counted from 0.
    for (size_t i = 0; i < v.size() && ok(); ++i) each(v.at(i), where + "." + name + "[" + std::to_string(i) + "]");
    return ok();
  }
  // For array elements, which have no default to fall back on, so an empty string is an error
  // here.
  bool Text(const JsonValue& v, const std::string& where, std::string& out) {
    if (!v.isString() || v.asString().empty()) return Fail(where, "is " + v.Dump() + ", not a name");
    out = v.asString();
    return true;
  }

 private:
  std::string& error_;
};

}  // namespace

// =============================================================================================
// [SECTION] the file
// =============================================================================================

std::string RulesPath(const std::string& root, const std::string& scene) {
  // The extension is appended to the name, not swapped in, so a scene called "a.b" gives a.b.json.
  return (std::filesystem::path(root) / "scenes" / "rules" / (scene + ".json")).string();
}

// `doc` is overwritten as soon as the text is parsed, even when the result is then refused, so
// callers should use it only after true. `error` is written only on failure.
bool ReadRulesFile(const std::string& path, JsonValue& doc, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the rules file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  doc = JsonValue::Parse(text.str(), &why);
  if (!doc.valid()) {
    error = path + ": not valid JSON (" + why + ")";
    return false;
  }
  // A file such as [1, 2] is valid JSON but has no members to look up, so it stops here.
  if (!doc.isObject()) {
    error = path + ": the rules file holds " + std::string(doc.kindName()) + ", not an object";
    return false;
  }
  return true;
}

// =============================================================================================
// [SECTION] the rules
// =============================================================================================

namespace {

void ReadGates(Reader& r, const JsonValue& c, const Readers& readers, Rules& out) {
  r.Each(c, "check", "gates", [&](const JsonValue& g, const std::string& where) {
    Gate gate;
    if (!g.isObject()) return (void)r.Fail(where, "is " + std::string(g.kindName()) + ", not an object");
    if (!r.String(g, where, "type", gate.type) || !r.Bool(g, where, "byHand", gate.byHand)) return;
    auto it = readers.gates.find(gate.type);
    if (it == readers.gates.end()) return (void)r.Fail(where, "the game has no gate reader for '" + gate.type + "'");
    // The readers are copied into the rule. Checker::Needs calls `needs` without testing it, so a
    // gate reader has to supply it; `startsOpen` may be empty, as PlanRoute tests it first.
    gate.needs = it->second.needs;
    gate.opens = it->second.opens;
    gate.startsOpen = it->second.startsOpen;
    // Rules keep the order of the file, and a Found refers to its rule by position in this vector,
    // so the list must not be reordered once a checker uses it.
    out.gates.push_back(std::move(gate));
  });
}

void ReadCollectables(Reader& r, const JsonValue& c, const Readers& readers, Rules& out) {
  r.Each(c, "check", "collectables", [&](const JsonValue& v, const std::string& where) {
    Collectable item;
    if (!r.Text(v, where, item.type)) return;
    auto kind = readers.kinds.find(item.type);
    auto layout = readers.layouts.find(item.type);
    // Both readers are required because planning calls both: `layout` picks the items of a layout
    // and `kind` matches them to what a gate needs.
    if (kind == readers.kinds.end() || layout == readers.layouts.end())
      return (void)r.Fail(where, "the game has no collectable reader for '" + item.type + "'");
    item.kind = kind->second;
    item.layout = layout->second;
    out.collectables.push_back(std::move(item));
  });
  // Needs no check of its own for an earlier failure: if a collectable was refused, Each reads no
  // element here and the first error stays.
  r.Each(c, "check", "targets", [&](const JsonValue& v, const std::string& where) {
    Target t;
    if (r.Text(v, where, t.type)) out.targets.push_back(t);
  });
}

void ReadLayoutSets(Reader& r, const JsonValue& c, const Readers& readers, Rules& out) {
  r.Each(c, "check", "layoutSets", [&](const JsonValue& s, const std::string& where) {
    LayoutSet set;
    if (!s.isObject()) return (void)r.Fail(where, "is " + std::string(s.kindName()) + ", not an object");
    if (!r.String(s, where, "type", set.type) || !r.Int(s, where, "layouts", set.layouts, 1) ||
        !r.Int(s, where, "perLayout", set.perLayout, 1) || !r.String(s, where, "what", set.what) ||
        !r.String(s, where, "holder", set.holder))
      return;
    // The same table serves collectables and layout sets, so one layout reader per component type
    // is enough for both.
    auto layout = readers.layouts.find(set.type);
    if (layout == readers.layouts.end()) return (void)r.Fail(where, "the game has no layout reader for '" + set.type + "'");
    set.layout = layout->second;
    out.layoutSets.push_back(std::move(set));
  });
}

void ReadPlanning(Reader& r, const JsonValue& c, const Readers& readers, Rules& out) {
  r.Each(c, "check", "openingMethods", [&](const JsonValue& m, const std::string& where) {
    std::string type, method;
    if (!m.isArray() || m.size() != 2) return (void)r.Fail(where, "is " + m.Dump() + ", not a pair [component, method]");
    if (r.Text(m.at(0), where + "[0]", type) && r.Text(m.at(1), where + "[1]", method)) out.openingMethods.push_back({type, method});
  });
  r.Each(c, "check", "opensWhenTaken", [&](const JsonValue& v, const std::string& where) {
    std::string name;
    if (!r.Text(v, where, name)) return;
    // Turns the name into the number that OpensWhenTaken compares. If kindName(2) is the first to
    // match, 2 is stored and the return skips the Fail below; when two kinds share a name, the
    // lower number wins. Without a kindName reader every name is refused.
    for (int k = 0; k < kMaxKinds; ++k)
      if (readers.kindName && readers.kindName(k) == name) return out.opensWhenTaken.push_back(k);
    r.Fail(where, "no item kind is called '" + name + "'");
  });
  r.String(c, "check", "board", out.boardType);
}

}  // namespace

// Fills a local Rules and moves it into `out` only at the end, so after a failure `out` still
// holds what it held before.
bool ReadRules(const JsonValue& doc, const Readers& readers, Rules& out, std::string& error) {
  error.clear();
  Rules rules;
  // Copied only when set; otherwise the default, which prints the number, stays. An empty function
  // would throw when called.
  if (readers.kindName) rules.kindName = readers.kindName;
  JsonValue c = doc.member("check");
  Reader r(error);
  if (!c.isObject()) return r.Fail("check", std::string("is ") + c.kindName() + ", not an object");
  // The && chain stops at the first bad member. Its value is dropped on purpose, as the failure is
  // kept in `error` and the r.ok() tests below act on it.
  r.String(c, "check", "start", rules.startType) && r.Int(c, "check", "layouts", rules.layouts, 1) &&
      r.Float(c, "check", "reach", rules.reach);
  if (r.ok()) ReadGates(r, c, readers, rules);
  if (r.ok()) ReadCollectables(r, c, readers, rules);
  if (r.ok()) ReadLayoutSets(r, c, readers, rules);
  if (r.ok()) ReadPlanning(r, c, readers, rules);
  if (!r.ok()) return false;
  out = std::move(rules);
  return true;
}

}  // namespace dh::check
