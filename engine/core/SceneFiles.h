#pragma once
// What a scene file brings in before its objects are read: the parts it includes and the
// placed copies of its templates. Engine-internal (engine/core/SceneFiles.cpp).
#include <string>

#include <nlohmann/json.hpp>

namespace dh::detail {

/// What a value of a scene file is, for a message: "null", "a boolean", "a number", ...
inline const char* TypeName(const nlohmann::ordered_json& v) {
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::null: return "null";
    case nlohmann::ordered_json::value_t::boolean: return "a boolean";
    case nlohmann::ordered_json::value_t::string: return "a string";
    case nlohmann::ordered_json::value_t::array: return "an array";
    case nlohmann::ordered_json::value_t::object: return "an object";
    default: return "a number";
  }
}

/// Merges the files named by "include" (relative to scenes/ under `root`, each once per load)
/// into `doc`: their objects and templates first, in order. False with `error` naming the file.
bool MergeSceneIncludes(nlohmann::ordered_json& doc, const std::string& label, const std::string& root,
                        std::string& error);
/// Replaces every {"instanceOf": template} object by a placed copy of that template's object.
bool ExpandInstances(nlohmann::ordered_json& doc, const std::string& label, std::string& error);

}  // namespace dh::detail
