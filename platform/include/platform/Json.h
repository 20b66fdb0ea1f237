#pragma once
// JSON documents for the game: a value type to read and build documents, and a mapping of a
// record's fields to object members by name (for plain records such as a catalogue entry).
//
//   struct Entry { std::string Name; int32_t Count = 0;
//     static void JsonMembers(JsonRecord<Entry>& r) { r.Member("Name", &Entry::Name).Member("Count", &Entry::Count); } };
//   std::string why;
//   JsonValue doc = JsonValue::Parse(text, &why);    // invalid (with why) when it does not parse
//   Entry e; std::vector<std::string> problems;
//   Json::ReadRecord(doc, e, &problems);              // a missing member leaves its field as it was
//   std::string out = Json::WriteRecord(e).Dump();
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dh {

/// One JSON value (null, bool, number, string, array or object). Copies share nothing.
class JsonValue {
 public:
  JsonValue();  // null
  ~JsonValue();
  JsonValue(const JsonValue& other);
  JsonValue& operator=(const JsonValue& other);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(JsonValue&&) noexcept;

  /// Parses `text`. A text that is not JSON gives an invalid value, with the reason in `why`.
  static JsonValue Parse(std::string_view text, std::string* why = nullptr);
  static JsonValue Object();
  static JsonValue Array();
  static JsonValue Of(bool v);
  static JsonValue Of(double v);
  static JsonValue Of(int32_t v);
  static JsonValue Of(std::string v);

  bool valid() const { return valid_; }  // false only for a failed Parse
  bool isNull() const;
  bool isBool() const;
  bool isNumber() const;
  bool isString() const;
  bool isArray() const;
  bool isObject() const;
  /// "null", "boolean", "number", "string", "array" or "object" (for messages).
  const char* kindName() const;

  bool asBool() const;            // false unless a bool
  double asNumber() const;        // 0 unless a number
  std::string asString() const;   // "" unless a string

  /// Elements of an array (0 for anything else) and one of them (null when out of range).
  size_t size() const;
  JsonValue at(size_t index) const;
  /// Whether an object has member `name`, and that member (null when it has not).
  bool has(std::string_view name) const;
  JsonValue member(std::string_view name) const;
  /// Member names of an object, in the document's order.
  std::vector<std::string> memberNames() const;

  /// Building: sets a member of an object / appends to an array (turning a null into one).
  JsonValue& Set(std::string_view name, JsonValue value);
  JsonValue& Push(JsonValue value);

  /// The value as JSON text: compact, or indented by `indent` spaces when indent > 0.
  std::string Dump(int indent = -1) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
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
                 if (!v.isNumber()) return false;
                 double d = v.asNumber();
                 if (d != double(int64_t(d)) || d < -2147483648.0 || d > 2147483647.0) return false;
                 t.*f = int32_t(d);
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
