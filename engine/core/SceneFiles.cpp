// Scene files on disk: reading one, merging the parts it includes, and expanding the placed
// copies of its templates ("instanceOf"), before the loader reads its objects.
//
// [SECTION] index
//   reading      ReadSceneFile
//   includes     "include": parts merged in file order, each read once per load
//   instances    "instanceOf": copies of a template's objects, placed by the instance
#include "engine/core/SceneFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/JsonParse.h"
#include "engine/core/SceneLoader.h"

namespace dh {
namespace {

using json = nlohmann::ordered_json;

// Included files one load may bring in, counting a file included from several places once per
// place. [Limit: the real scenes use 2]
constexpr int kMaxIncludes = 64;

}  // namespace

// =============================================================================================
// [SECTION] reading
// =============================================================================================

bool ReadSceneFile(const std::string& path, std::string& text, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    error = path + ": no such scene file";
    return false;
  }
  if (st.type() == fs::file_type::directory) {
    error = path + ": is a folder, not a scene file";
    return false;
  }
  if (!ec && st.type() != fs::file_type::regular) {
    error = path + ": is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the scene file";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = path + ": cannot read the scene file";
    return false;
  }
  text = ss.str();
  return true;
}

// =============================================================================================
// [SECTION] includes
// =============================================================================================

namespace detail {
namespace {
// "include": ["parts/HUD.json", ...] (relative to scenes/): the objects and templates of each
// file come first, in order, then the including file's own. Included files may include others.
// Each file is read and merged once per load; a file included again reuses that result.
struct IncludeState {
  struct Part {
    json merged;     // the part with its own includes merged in
    int64_t weight;  // how many included files it brings: itself and all below it
  };
  std::map<std::string, Part> parts;
  std::vector<std::string> open;  // files being merged, outermost first
  int64_t total = 0;              // included files brought in so far
};

bool MergeIncludes(json& doc, const std::string& label, const std::string& root, IncludeState& state,
                   int64_t& weight, std::string& error);

// The part `rel` with its own includes merged in: read, checked and merged the first time it is
// asked for in a load, then reused; counted toward the load's bound each time it is used. `at`
// begins every message about this use of it.
const IncludeState::Part* UsePart(const std::string& rel, const std::string& at, const std::string& root,
                                  IncludeState& state, std::string& error) {
  namespace fs = std::filesystem;
  if (rel.empty() || fs::path(rel).is_absolute() || rel.find("..") != std::string::npos) {
    error = at + "'" + rel + "' must be a path inside scenes/";
    return nullptr;
  }
  if (std::find(state.open.begin(), state.open.end(), rel) != state.open.end()) {
    error = at + "'" + rel + "' includes itself";
    return nullptr;
  }
  auto cached = state.parts.find(rel);
  if (cached == state.parts.end()) {
    std::string text, why;
    if (!ReadSceneFile((fs::path(root) / "scenes" / rel).string(), text, why)) {
      error = at + "cannot read the part '" + rel + "': " + why;
      return nullptr;
    }
    json part;
    if (!ParseJsonText(text, part, why)) {
      error = rel + ": not valid JSON: " + why;
      return nullptr;
    }
    if (!part.is_object()) {
      error = rel + ": an included file must hold a JSON object";
      return nullptr;
    }
    if (state.open.size() >= 8) {
      error = at + "includes nested more than 8 deep";
      return nullptr;
    }
    state.open.push_back(rel);
    int64_t below = 0;
    bool ok = MergeIncludes(part, rel, root, state, below, error);
    state.open.pop_back();
    if (!ok) return nullptr;
    for (auto& [k, v] : part.items())
      if (k != "objects" && k != "templates") {
        error = rel + ": unknown top-level key '" + k + "' in an included file";
        return nullptr;
      }
    for (const char* key : {"objects", "templates"})
      if (part.contains(key) && !part[key].is_array()) {
        error = rel + ": " + key + ": expected an array of objects";
        return nullptr;
      }
    cached = state.parts.emplace(rel, IncludeState::Part{std::move(part), 1 + below}).first;
  }
  state.total += cached->second.weight;
  if (state.total > kMaxIncludes) {
    error = at + "more than " + std::to_string(kMaxIncludes) +
            " included files in one load (parts included from many places multiply)";
    return nullptr;
  }
  return &cached->second;
}

// A part's objects and templates joined to the including file's, each marked with the part it
// came from (for the messages that name a file).
void TakePart(const IncludeState::Part& part, const std::string& rel, json& objects, json& templates) {
  for (const char* key : {"objects", "templates"})
    if (part.merged.contains(key))
      for (json o : part.merged[key]) {
        if (o.is_object() && !o.contains("$file")) o["$file"] = rel;
        (std::string(key) == "objects" ? objects : templates).push_back(std::move(o));
      }
}

// A child written {"include": "parts/house/Ground.json"} stands for the objects of that file,
// in place (its templates join the scene's): one room or floor per file under a shared parent.
bool SpliceChildIncludes(json& children, json& templates, const std::string& label, const std::string& root,
                         IncludeState& state, int64_t& weight, int depth, std::string& error) {
  if (depth > kMaxObjectDepth) {
    error = label + ": objects nested more than " + std::to_string(kMaxObjectDepth) + " deep";
    return false;
  }
  json out = json::array();
  for (auto& c : children) {
    if (c.is_object() && c.contains("children") && c["children"].is_array() &&
        !SpliceChildIncludes(c["children"], templates, label, root, state, weight, depth + 1, error))
      return false;
    if (!(c.is_object() && c.size() == 1 && c.contains("include"))) {
      out.push_back(std::move(c));
      continue;
    }
    const std::string at = label + ": a child's include: ";
    if (!c["include"].is_string()) {
      error = at + "expected a path inside scenes/, found " + TypeName(c["include"]);
      return false;
    }
    const std::string rel = c["include"].get<std::string>();
    const IncludeState::Part* part = UsePart(rel, at, root, state, error);
    if (!part) return false;
    weight += part->weight;
    TakePart(*part, rel, out, templates);
  }
  children = std::move(out);
  return true;
}

bool MergeIncludes(json& doc, const std::string& label, const std::string& root, IncludeState& state,
                   int64_t& weight, std::string& error) {
  weight = 0;
  if (!doc.is_object()) return true;
  // Children that stand for a file's objects first, so a part's own child includes are in its
  // merged form too.
  if (doc.contains("objects") && doc["objects"].is_array()) {
    json extra = json::array();
    for (auto& o : doc["objects"])
      if (o.is_object() && o.contains("children") && o["children"].is_array() &&
          !SpliceChildIncludes(o["children"], extra, label, root, state, weight, 1, error))
        return false;
    if (!extra.empty()) {
      if (!doc.contains("templates")) doc["templates"] = json::array();
      for (auto& t : extra) doc["templates"].push_back(std::move(t));
    }
  }
  if (!doc.contains("include")) return true;
  const json inc = doc["include"];
  doc.erase("include");
  if (!inc.is_array()) {
    error = label + ": include: expected an array of scene file paths, found " + TypeName(inc);
    return false;
  }
  json objects = json::array(), templates = json::array();
  for (size_t i = 0; i < inc.size(); ++i) {
    const json& p = inc[i];
    const std::string at = label + ": include[" + std::to_string(i) + "]: ";
    if (!p.is_string()) {
      error = at + "expected a path inside scenes/, found " + TypeName(p);
      return false;
    }
    const std::string rel = p.get<std::string>();
    const IncludeState::Part* part = UsePart(rel, at, root, state, error);
    if (!part) return false;
    weight += part->weight;
    TakePart(*part, rel, objects, templates);
  }
  for (const char* key : {"objects", "templates"}) {
    json& target = std::string(key) == "objects" ? objects : templates;
    if (doc.contains(key) && doc[key].is_array())
      for (auto& o : doc[key]) target.push_back(o);
    if (!target.empty() || doc.contains(key)) doc[key] = std::move(target);
  }
  return true;
}

// =============================================================================================
// [SECTION] instances
// =============================================================================================

// {"name": "MasterWardrobe", "instanceOf": "Wardrobe", "position": [...], ...}: a copy of the
// template's object, placed and named by the instance. The instance's tag, layer, active flag,
// position, rotation and scale replace the template's; its components and children are added
// after the template's own. Templates may hold instances of other templates.
bool ExpandIn(json& objects, const std::map<std::string, const json*>& templates, const std::string& label,
              int depth, std::string& error);

bool ExpandOne(json& o, const std::map<std::string, const json*>& templates, const std::string& label, int depth,
               std::string& error) {
  if (!o.is_object()) return true;
  std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "?";
  if (o.contains("instanceOf")) {
    std::string file = o.contains("$file") && o["$file"].is_string() ? "(included " + o["$file"].get<std::string>() + ") " : "";
    if (!o["instanceOf"].is_string()) {
      error = label + ": " + file + "object '" + name + "': instanceOf: expected a template name";
      return false;
    }
    std::string t = o["instanceOf"].get<std::string>();
    auto it = templates.find(t);
    if (it == templates.end()) {
      error = label + ": " + file + "object '" + name + "': instanceOf: no template named '" + t + "'";
      return false;
    }
    if (depth > 8) {
      error = label + ": " + file + "object '" + name + "': instanceOf: templates nested too deeply (one holding itself?)";
      return false;
    }
    json copy = *it->second;
    copy["name"] = o["name"];
    copy["$as"] = t;
    for (const char* k : {"tag", "layer", "active", "static", "position", "rotation", "scale", "$file"})
      if (o.contains(k)) copy[k] = o[k];
    for (const char* k : {"components", "children"})
      if (o.contains(k) && o[k].is_array()) {
        if (!copy.contains(k)) copy[k] = json::array();
        for (auto& e : o[k]) copy[k].push_back(e);
      }
    for (auto& [k, v] : o.items())
      if (copy.find(k) == copy.end()) copy[k] = v;  // unknown keys reach the loader, which names them
    copy.erase("instanceOf");
    o = std::move(copy);
    if (o.contains("children") && o["children"].is_array())
      return ExpandIn(o["children"], templates, label, depth + 1, error);
    return true;
  }
  if (o.contains("children") && o["children"].is_array()) return ExpandIn(o["children"], templates, label, depth, error);
  return true;
}

bool ExpandIn(json& objects, const std::map<std::string, const json*>& templates, const std::string& label,
              int depth, std::string& error) {
  for (auto& o : objects)
    if (!ExpandOne(o, templates, label, depth, error)) return false;
  return true;
}
}  // namespace

bool MergeSceneIncludes(json& doc, const std::string& label, const std::string& root, std::string& error) {
  IncludeState includes;
  int64_t included = 0;
  return MergeIncludes(doc, label, root, includes, included, error);
}

bool ExpandInstances(json& doc, const std::string& label, std::string& error) {
  if (!doc.is_object()) return true;
  json originals = doc.contains("templates") && doc["templates"].is_array() ? doc["templates"] : json::array();
  std::map<std::string, const json*> templates;
  for (auto& t : originals)
    if (t.is_object() && t.contains("name") && t["name"].is_string()) templates[t["name"].get<std::string>()] = &t;
  if (doc.contains("templates") && doc["templates"].is_array())
    for (auto& t : doc["templates"])
      if (t.is_object() && t.contains("children") && t["children"].is_array() &&
          !ExpandIn(t["children"], templates, label, 1, error))
        return false;
  if (doc.contains("objects") && doc["objects"].is_array()) return ExpandIn(doc["objects"], templates, label, 0, error);
  return true;
}

}  // namespace detail
}  // namespace dh
