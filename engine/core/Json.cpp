// JSON values for the game (platform/Json.h) on nlohmann-json: a shared document and a node in it.
#include "platform/Json.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/JsonAccess.h"
#include "engine/core/JsonParse.h"

namespace dh {

using detail::JsonNode;

namespace {

const JsonNode& NullNode() {
  static const JsonNode n;
  return n;
}

const JsonNode& N(const void* p) { return *static_cast<const JsonNode*>(p); }

JsonValue Own(JsonNode&& doc) { return detail::JsonAccess::Own(std::move(doc)); }

}  // namespace

// ---- the engine's way in ----
JsonValue detail::JsonAccess::View(const JsonNode& node) { return JsonValue(nullptr, &node); }
JsonValue detail::JsonAccess::Own(JsonNode doc) {
  auto d = std::make_shared<JsonNode>(std::move(doc));
  const JsonNode* node = d.get();
  return JsonValue(std::move(d), node);
}
const JsonNode& detail::JsonAccess::Node(const JsonValue& v) { return N(v.node_); }

// ---- making values ----
JsonValue::JsonValue() : node_(&NullNode()) {}
JsonValue::JsonValue(JsonValue&& o) noexcept : doc_(std::move(o.doc_)), node_(o.node_), valid_(o.valid_) {
  o.node_ = &NullNode();
}
JsonValue& JsonValue::operator=(JsonValue&& o) noexcept {
  if (this != &o) {
    doc_ = std::move(o.doc_);
    node_ = o.node_;
    valid_ = o.valid_;
    o.node_ = &NullNode();
  }
  return *this;
}

JsonValue JsonValue::Parse(std::string_view text, std::string* why) {
  // Text from outside (the remote configuration, its catalogue, kept copies, data files) may nest
  // without end; the parser refuses it past kMaxJsonDepth before any tree is built, so no copy,
  // dump or walk of a value ever recurses deeper than that.
  JsonNode doc;
  std::string error;
  if (ParseJsonText(std::string(text), doc, error)) return Own(std::move(doc));
  JsonValue v;
  v.valid_ = false;
  if (why) *why = error;
  return v;
}

JsonValue JsonValue::Object() { return Own(JsonNode::object()); }
JsonValue JsonValue::Array() { return Own(JsonNode::array()); }
JsonValue JsonValue::Of(bool v) { return Own(JsonNode(v)); }
JsonValue JsonValue::Of(double v) { return Own(JsonNode(v)); }
JsonValue JsonValue::Of(int32_t v) { return Own(JsonNode(v)); }
JsonValue JsonValue::Of(std::string v) { return Own(JsonNode(std::move(v))); }

// ---- reading ----
bool JsonValue::isNull() const { return N(node_).is_null(); }
bool JsonValue::isBool() const { return N(node_).is_boolean(); }
bool JsonValue::isNumber() const { return N(node_).is_number(); }
bool JsonValue::isInteger() const {
  const JsonNode& v = N(node_);
  if (v.is_number_integer()) return true;
  if (v.is_number_float()) {
    double d = v.get<double>();
    return std::isfinite(d) && std::floor(d) == d;
  }
  return false;
}
bool JsonValue::isString() const { return N(node_).is_string(); }
bool JsonValue::isArray() const { return N(node_).is_array(); }
bool JsonValue::isObject() const { return N(node_).is_object(); }

const char* JsonValue::kindName() const {
  switch (N(node_).type()) {
    case JsonNode::value_t::null: return "null";
    case JsonNode::value_t::boolean: return "a boolean";
    case JsonNode::value_t::string: return "a string";
    case JsonNode::value_t::array: return "an array";
    case JsonNode::value_t::object: return "an object";
    default: return "a number";
  }
}

bool JsonValue::asBool() const { return N(node_).is_boolean() && N(node_).get<bool>(); }
double JsonValue::asNumber() const { return N(node_).is_number() ? N(node_).get<double>() : 0.0; }
int64_t JsonValue::asInteger() const {
  const JsonNode& v = N(node_);
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(d);
  }
  return 0;
}
std::string JsonValue::asString() const { return N(node_).is_string() ? N(node_).get<std::string>() : std::string(); }

size_t JsonValue::size() const {
  const JsonNode& v = N(node_);
  return v.is_array() || v.is_object() ? v.size() : 0;
}
JsonValue JsonValue::at(size_t index) const {
  const JsonNode& v = N(node_);
  if (!v.is_array() || index >= v.size()) return JsonValue();
  return JsonValue(doc_, &v[index]);
}
bool JsonValue::has(std::string_view name) const {
  const JsonNode& v = N(node_);
  return v.is_object() && v.contains(name);
}
JsonValue JsonValue::member(std::string_view name) const {
  const JsonNode& v = N(node_);
  if (!v.is_object()) return JsonValue();
  auto it = v.find(name);
  return it == v.end() ? JsonValue() : JsonValue(doc_, &*it);
}
std::vector<std::string> JsonValue::memberNames() const {
  std::vector<std::string> names;
  const JsonNode& v = N(node_);
  if (v.is_object())
    for (auto it = v.begin(); it != v.end(); ++it) names.push_back(it.key());
  return names;
}

// ---- writing ----
void* JsonValue::WritableNode() {
  // Sole owner: nobody else can see the document, so it may change in place. Otherwise (shared,
  // or a view of a value kept elsewhere) this value takes a copy of its node first.
  if (doc_.use_count() != 1) {
    auto d = std::make_shared<JsonNode>(N(node_));
    node_ = d.get();
    doc_ = std::move(d);
  }
  return const_cast<void*>(node_);
}

namespace {
// The node of a value passed in to be stored: moved out when that value alone holds its
// document (the value goes once stored), else copied.
JsonNode Take(const std::shared_ptr<void>& doc, const void* node) {
  if (doc.use_count() == 1) return std::move(*static_cast<JsonNode*>(const_cast<void*>(node)));
  return N(node);
}
}  // namespace

JsonValue& JsonValue::Set(std::string_view name, JsonValue value) {
  auto& j = *static_cast<JsonNode*>(WritableNode());
  if (!j.is_object()) j = JsonNode::object();
  j[std::string(name)] = Take(value.doc_, value.node_);
  return *this;
}
JsonValue& JsonValue::Push(JsonValue value) {
  auto& j = *static_cast<JsonNode*>(WritableNode());
  if (!j.is_array()) j = JsonNode::array();
  j.push_back(Take(value.doc_, value.node_));
  return *this;
}

std::string JsonValue::Dump(int indent) const {
  return N(node_).dump(indent > 0 ? indent : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace dh
