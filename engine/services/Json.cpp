// JSON values for the game (platform/Json.h) on nlohmann-json.
#include <nlohmann/json.hpp>

#include "engine/core/JsonParse.h"
#include "platform/Json.h"

namespace dh {

// Each JsonValue owns one nlohmann ordered_json tree through `impl_`. Trees come from Parse or
// from the Object, Array and Of factories, and grow through Set and Push, which take over the tree
// of the value they are given. Reads hand out deep copies, so changing a value obtained from at()
// or member() leaves its parent as it was. Asking for the wrong kind or a missing element gives a
// neutral value instead of an exception. Members keep their insertion order, so Dump writes them
// in the order they were first set.
struct JsonValue::Impl {
  nlohmann::ordered_json j;
};

JsonValue::JsonValue() : impl_(std::make_unique<Impl>()) {}
JsonValue::~JsonValue() = default;
JsonValue::JsonValue(const JsonValue& o) : impl_(std::make_unique<Impl>(*o.impl_)), valid_(o.valid_) {}
JsonValue& JsonValue::operator=(const JsonValue& o) {
  if (this != &o) {
    *impl_ = *o.impl_;
    valid_ = o.valid_;
  }
  return *this;
}
// The source gets a live Impl holding null in exchange for its tree, because every method
// dereferences `impl_` without a check.
JsonValue::JsonValue(JsonValue&& o) noexcept : impl_(std::make_unique<Impl>()), valid_(o.valid_) { impl_->j.swap(o.impl_->j); }
JsonValue& JsonValue::operator=(JsonValue&& o) noexcept {
  // The trees trade places: the source is left with this value's former tree, and moving a value
  // onto itself changes nothing.
  impl_->j.swap(o.impl_->j);
  valid_ = o.valid_;
  return *this;
}

JsonValue JsonValue::Parse(std::string_view text, std::string* why) {
  // Text from outside (the remote configuration, its catalogue, kept copies) may nest without
  // end; the parser refuses it past kMaxJsonDepth before any tree is built, so no copy, dump or
  // walk of a value ever recurses deeper than that.
  JsonValue v;
  std::string error;
  if (!ParseJsonText(std::string(text), v.impl_->j, error)) {
    // A null tree alone could also be a real JSON null; `valid_` is what marks the failure, so
    // callers test valid() rather than isNull().
    v.impl_->j = nullptr;
    v.valid_ = false;
    if (why) *why = error;
  }
  return v;
}

JsonValue JsonValue::Object() {
  JsonValue v;
  v.impl_->j = nlohmann::ordered_json::object();
  return v;
}
JsonValue JsonValue::Array() {
  JsonValue v;
  v.impl_->j = nlohmann::ordered_json::array();
  return v;
}
JsonValue JsonValue::Of(bool b) {
  JsonValue v;
  v.impl_->j = b;
  return v;
}
// JSON has no NaN or infinity; the library keeps such a number in the tree but dumps it as null.
JsonValue JsonValue::Of(double d) {
  JsonValue v;
  v.impl_->j = d;
  return v;
}
// Stored as an integer, so 3 is dumped as 3, where the double overload would give 3.0.
JsonValue JsonValue::Of(int32_t i) {
  JsonValue v;
  v.impl_->j = i;
  return v;
}
JsonValue JsonValue::Of(std::string s) {
  JsonValue v;
  v.impl_->j = std::move(s);
  return v;
}

bool JsonValue::isNull() const { return impl_->j.is_null(); }
bool JsonValue::isBool() const { return impl_->j.is_boolean(); }
bool JsonValue::isNumber() const { return impl_->j.is_number(); }
bool JsonValue::isString() const { return impl_->j.is_string(); }
bool JsonValue::isArray() const { return impl_->j.is_array(); }
bool JsonValue::isObject() const { return impl_->j.is_object(); }

const char* JsonValue::kindName() const {
  switch (impl_->j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "something else";
  }
}

bool JsonValue::asBool() const { return impl_->j.is_boolean() && impl_->j.get<bool>(); }
// Integers beyond 2^53 are rounded: 9007199254740993 reads as 9007199254740992.
double JsonValue::asNumber() const { return impl_->j.is_number() ? impl_->j.get<double>() : 0.0; }
std::string JsonValue::asString() const { return impl_->j.is_string() ? impl_->j.get<std::string>() : std::string(); }

// Zero for objects too, so an index loop over a value that is not an array simply does nothing.
size_t JsonValue::size() const { return impl_->j.is_array() ? impl_->j.size() : 0; }
JsonValue JsonValue::at(size_t index) const {
  JsonValue v;
  if (impl_->j.is_array() && index < impl_->j.size()) v.impl_->j = impl_->j[index];
  return v;
}
bool JsonValue::has(std::string_view name) const {
  return impl_->j.is_object() && impl_->j.find(std::string(name)) != impl_->j.end();
}
// Null means either no such member or a member that is null; has() tells them apart.
JsonValue JsonValue::member(std::string_view name) const {
  JsonValue v;
  if (impl_->j.is_object())
    if (auto it = impl_->j.find(std::string(name)); it != impl_->j.end()) v.impl_->j = *it;
  return v;
}
std::vector<std::string> JsonValue::memberNames() const {
  std::vector<std::string> names;
  if (impl_->j.is_object())
    for (auto it = impl_->j.begin(); it != impl_->j.end(); ++it) names.push_back(it.key());
  return names;
}

// A value of another kind is discarded and becomes an object first. Setting an existing name
// replaces its value and keeps its position.
JsonValue& JsonValue::Set(std::string_view name, JsonValue value) {
  if (!impl_->j.is_object()) impl_->j = nlohmann::ordered_json::object();
  impl_->j[std::string(name)] = std::move(value.impl_->j);
  return *this;
}
JsonValue& JsonValue::Push(JsonValue value) {
  if (!impl_->j.is_array()) impl_->j = nlohmann::ordered_json::array();
  impl_->j.push_back(std::move(value.impl_->j));
  return *this;
}

// The library still breaks lines at indent 0, so 0 and below are passed as -1, which gives one
// compact line.
std::string JsonValue::Dump(int indent) const {
  // Text that is not valid UTF-8 is written with replacement characters rather than refused.
  return impl_->j.dump(indent > 0 ? indent : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace dh
