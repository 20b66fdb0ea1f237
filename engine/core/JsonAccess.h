#pragma once
// The engine's side of JsonValue (platform/Json.h): the nlohmann-json type it holds, views of
// documents the engine parsed itself (scene files, clips, materials) and the node behind a value.
// Engine code only.
#include <nlohmann/json.hpp>

#include "platform/Json.h"

namespace dh::detail {

/// What a JsonValue points at (members in file order).
using JsonNode = nlohmann::ordered_json;

struct JsonAccess {
  /// A value viewing `node` without owning it: it reads as `node` while `node` lives, and a
  /// write to it copies the node first. For readers called while the engine holds the document.
  static JsonValue View(const JsonNode& node);
  /// A value owning `doc`.
  static JsonValue Own(JsonNode doc);
  /// The node behind `v` (valid while `v`, or the document it views, lives).
  static const JsonNode& Node(const JsonValue& v);
};

}  // namespace dh::detail
