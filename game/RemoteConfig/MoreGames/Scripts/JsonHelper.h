#pragma once
// Reads and writes a JSON array kept in an object under the member "Items":
//   {"Items": [{...}, {...}]}
// The element type lists its members in a static JsonMembers (see platform/Json.h).
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"

namespace dh {

class JsonHelper {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> Items;
  };

  /// The "Items" array of `json`. A text that does not parse, or has no "Items" array, gives
  /// no items; an element that is not an object, or lacks a member, keeps its place with the
  /// missing fields empty. Each fault is one log line.
  template <class T>
  static std::vector<T> FromJson(const std::string& json) {
    Wrapper<T> wrapper;
    std::string why;
    JsonValue doc = JsonValue::Parse(json, &why);
    if (!doc.valid()) {
      Log::Error("JsonHelper: the document does not parse (" + why + "); no items");
      return {};
    }
    JsonValue items = doc.member("Items");
    if (!items.isArray()) {
      Log::Error(std::string("JsonHelper: the document has no \"Items\" array (") +
                 (doc.isObject() ? (doc.has("Items") ? std::string("\"Items\" is ") + items.kindName() : "no such member")
                                 : std::string("it is ") + doc.kindName()) +
                 "); no items");
      return {};
    }
    wrapper.Items.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      std::vector<std::string> problems;
      Json::ReadRecord(items.at(i), wrapper.Items[i], &problems);
      if (problems.empty()) continue;
      std::string line = "JsonHelper: item " + std::to_string(i) + ": ";
      for (size_t p = 0; p < problems.size(); ++p) line += (p ? "; " : "") + problems[p];
      Log::Error(line + "; left empty");
    }
    return std::move(wrapper.Items);
  }

  template <class T>
  static std::string ToJson(const std::vector<T>& array) {
    return ToJson(array, false);
  }

  template <class T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint) {
    JsonValue items = JsonValue::Array();
    for (const T& item : array) items.Push(Json::WriteRecord(item));
    JsonValue doc = JsonValue::Object();
    doc.Set("Items", std::move(items));
    return doc.Dump(prettyPrint ? 4 : -1);
  }
};

}  // namespace dh
