#pragma once
// JSON for the game: one value type that reads and builds documents (scene fields, data files
// under assets/, the catalogue, remote configuration, the tooling's rule files), and a mapping
// of a record's fields to object members by name (for plain records such as a catalogue entry).
//
//   std::string why;
//   JsonValue doc = JsonValue::Parse(text, &why);    // invalid (with why) when it does not parse
//   JsonValue price = doc["Price"];                   // a view into doc: nothing is copied
//   if (price.isInteger()) coins = price.asInteger();
//   JsonValue mod = JsonValue::ReadDataFile("Resources/Mods/Haunted.json");  // logs when it cannot
//
//   struct Entry { std::string Name; int32_t Count = 0;
//     static void JsonMembers(JsonRecord<Entry>& r) { r.Member("Name", &Entry::Name).Member("Count", &Entry::Count); } };
//   Entry e; std::vector<std::string> problems;
//   Json::ReadRecord(doc, e, &problems);              // a missing member leaves its field as it was
//   std::string out = Json::WriteRecord(e).Dump();
//
// Sharing: a JsonValue shares the document it was read from and points at one value inside it,
// so a member, an element or a copy costs no copy of the data. Writing (Set, Push) first gives
// the value a document of its own when another value still shares it (copy on write): a value
// never sees another one change.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dh {

namespace detail {
struct JsonAccess;  // the engine's way to view its own documents (engine/core/JsonAccess.h)
}  // namespace detail

/// One JSON value (null, bool, number, string, array or object).
class JsonValue {
 public:
  JsonValue();  // null
  JsonValue(const JsonValue&) = default;  // shares the document (see Sharing above)
  JsonValue& operator=(const JsonValue&) = default;
  JsonValue(JsonValue&& other) noexcept;  // `other` reads as null afterwards
  JsonValue& operator=(JsonValue&& other) noexcept;

  /// Parses `text`. A text that is not JSON gives an invalid value, with the reason in `why`.
  static JsonValue Parse(std::string_view text, std::string* why = nullptr);
  /// Parses the data file at `path` relative to assets/ (the game's own data, such as a mod of
  /// the mods shop). Invalid, after an error line naming the file and what is wrong (missing,
  /// unreadable, not JSON), when it cannot.
  static JsonValue ReadDataFile(const std::string& path);
  static JsonValue Object();
  static JsonValue Array();
  static JsonValue Of(bool v);
  static JsonValue Of(double v);
  static JsonValue Of(int32_t v);
  static JsonValue Of(std::string v);

  bool valid() const { return valid_; }  // false only for a failed Parse or ReadDataFile
  bool isNull() const;
  bool isBool() const;
  bool isNumber() const;
  /// A number without a fractional part (5, -3, 2.0; not 2.5, not a number too large to be finite).
  bool isInteger() const;
  bool isString() const;
  bool isArray() const;
  bool isObject() const;
  /// "null", "a boolean", "a number", "a string", "an array" or "an object" (for messages).
  const char* kindName() const;

  bool asBool() const;           // false unless a bool
  double asNumber() const;       // 0 unless a number
  /// The number truncated toward zero and held to the range of int64_t; 0 unless a number.
  int64_t asInteger() const;
  std::string asString() const;  // "" unless a string

  /// Elements of an array or members of an object (0 for anything else).
  size_t size() const;
  /// One element of an array (null when out of range or not an array).
  JsonValue at(size_t index) const;
  /// Whether an object has member `name`, and that member (null when it has not).
  bool has(std::string_view name) const;
  JsonValue member(std::string_view name) const;
  JsonValue operator[](std::string_view name) const { return member(name); }
  /// Member names of an object, in the document's order.
  std::vector<std::string> memberNames() const;

  /// Building: sets a member of an object / appends to an array (turning anything else into one).
  JsonValue& Set(std::string_view name, JsonValue value);
  JsonValue& Push(JsonValue value);

  /// The value as JSON text: compact, or indented by `indent` spaces when indent > 0. Text that
  /// is not valid UTF-8 is written with replacement characters.
  std::string Dump(int indent = -1) const;

 private:
  friend struct detail::JsonAccess;
  JsonValue(std::shared_ptr<void> doc, const void* node) : doc_(std::move(doc)), node_(node) {}
  void* WritableNode();  // the node, after giving this value a document of its own if it shares one

  std::shared_ptr<void> doc_;  // keeps the document alive; empty for a view of a value kept elsewhere
  const void* node_;           // the value inside the document
  bool valid_ = true;
};

/// The member table of a record type T: its fields and the names of their members.
template <class T>
class JsonRecord {
 public:
  using Reader = std::function<bool(const JsonValue&, T&)>;  // false: wrong kind of value
  using Writer = std::function<JsonValue(const T&)>;
  struct Entry {
    std::string name;
    const char* expected;
    Reader read;
    Writer write;
  };

  JsonRecord& Member(const char* name, std::string T::*f) {
    return Add(name, "a string", [f](const JsonValue& v, T& t) { if (!v.isString()) return false; t.*f = v.asString(); return true; },
               [f](const T& t) { return JsonValue::Of(t.*f); });
  }
  JsonRecord& Member(const char* name, bool T::*f) {
    return Add(name, "true or false", [f](const JsonValue& v, T& t) { if (!v.isBool()) return false; t.*f = v.asBool(); return true; },
               [f](const T& t) { return JsonValue::Of(t.*f); });
  }
  JsonRecord& Member(const char* name, float T::*f) {
    return Add(name, "a number", [f](const JsonValue& v, T& t) { if (!v.isNumber()) return false; t.*f = float(v.asNumber()); return true; },
               [f](const T& t) { return JsonValue::Of(double(t.*f)); });
  }
  JsonRecord& Member(const char* name, int32_t T::*f) {
    return Add(name, "a 32-bit integer", [f](const JsonValue& v, T& t) {
                 if (!v.isInteger()) return false;
                 int64_t i = v.asInteger();
                 if (i < -2147483648LL || i > 2147483647LL) return false;
                 t.*f = int32_t(i);
                 return true;
               },
               [f](const T& t) { return JsonValue::Of(t.*f); });
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  JsonRecord& Add(const char* name, const char* expected, Reader r, Writer w) {
    entries_.push_back({name, expected, std::move(r), std::move(w)});
    return *this;
  }
  std::vector<Entry> entries_;
};

namespace Json {

/// Reads the members of object `v` into the fields of `out` by name (T::JsonMembers lists them).
/// Other members are ignored; a missing member, or one of the wrong kind, leaves its field as it
/// was and adds a line to `problems` (when given). False when `v` is not an object.
template <class T>
bool ReadRecord(const JsonValue& v, T& out, std::vector<std::string>* problems = nullptr) {
  if (!v.isObject()) {
    if (problems) problems->push_back(std::string("it is ") + v.kindName() + ", not an object");
    return false;
  }
  JsonRecord<T> r;
  T::JsonMembers(r);
  for (const auto& e : r.entries()) {
    if (!v.has(e.name)) {
      if (problems) problems->push_back("it has no \"" + e.name + "\"");
      continue;
    }
    JsonValue m = v.member(e.name);
    if (!e.read(m, out) && problems)
      problems->push_back("its \"" + e.name + "\" is " + m.kindName() + ", not " + e.expected);
  }
  return true;
}

/// The record as a JSON object of its members.
template <class T>
JsonValue WriteRecord(const T& in) {
  JsonRecord<T> r;
  T::JsonMembers(r);
  JsonValue o = JsonValue::Object();
  for (const auto& e : r.entries()) o.Set(e.name, e.write(in));
  return o;
}

}  // namespace Json
}  // namespace dh
