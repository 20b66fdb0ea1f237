/*
 * Turns the parser's stack of steps into a readable place for error messages. Paths into "objects"
 * or "templates" become a slash-joined object name followed by the component and field; others
 * stay plain keys and indices.
 */
#include "engine/core/JsonParse.h"

namespace dh::detail {
namespace {

// The rest of a path from step `from` on: ".key", "[index]".
std::string Members(const std::vector<JsonPathStep>& steps, size_t from, bool leadingDot) {
  std::string out;
  for (size_t j = from; j < steps.size(); ++j) {
    const JsonPathStep& s = steps[j];
    if (s.array) {
      out += "[" + std::to_string(s.index) + "]";
    } else if (!s.key.empty()) {
      if (!out.empty() || leadingDot) out += ".";
      out += s.key;
    }
  }
  return out;
}

// An object is named by its "name" when the parser has read it, else by its index.
std::string NameOf(const JsonPathStep& object, const JsonPathStep& array) {
  // A fault can come before the object's "name" in the text, and then only the index is known.
  return object.name.empty() ? "[" + std::to_string(array.index) + "]" : object.name;
}

bool ObjectIn(const std::vector<JsonPathStep>& steps, size_t i, const char* key) {
  // An object in a list takes three steps: the holder with its key, the array, and the element
  // itself, which must already be open.
  return i + 2 < steps.size() && !steps[i].array && steps[i].key == key && steps[i + 1].array &&
         !steps[i + 2].array;
}

}  // namespace

std::string DescribeJsonPath(const std::vector<JsonPathStep>& steps) {
  if (steps.empty()) return {};
  if (!(ObjectIn(steps, 0, "objects") || ObjectIn(steps, 0, "templates"))) return Members(steps, 0, false);
  std::string path = NameOf(steps[2], steps[1]);
  size_t i = 2;
  while (ObjectIn(steps, i, "children")) {
    path += "/" + NameOf(steps[i + 2], steps[i + 1]);
    // Two steps on is the child, which is in turn the holder of its own "children" or
    // "components".
    i += 2;
  }
  std::string where = (steps[0].key == "templates" ? "template object '" : "object '") + path + "'";
  std::string field;
  if (ObjectIn(steps, i, "components")) {
    const JsonPathStep& c = steps[i + 2];
    field = "components[" + std::to_string(steps[i + 1].index) + "]";
    if (!c.type.empty()) field += " (" + c.type + ")";
    field += Members(steps, i + 2, true);
  } else {
    field = Members(steps, i, false);
  }
  return field.empty() ? where : where + ": " + field;
}

}  // namespace dh::detail
