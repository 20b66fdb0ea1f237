#pragma once
// A JSON document read from a data file under assets/ (the game's own data assets, such as the
// mods of the mods shop), viewed through SceneValue.
//
//   auto doc = DataDocument::Read("Resources/Mods/Haunted.json");
//   if (doc && doc->root().has("Price")) ...
#include <memory>
#include <string>

#include "platform/Registry.h"

namespace dh {

class DataDocument {
 public:
  ~DataDocument();
  DataDocument(const DataDocument&) = delete;
  DataDocument& operator=(const DataDocument&) = delete;

  /// Parses the file at `path` relative to assets/; null, after an error line naming the file
  /// and what is wrong (missing, unreadable, not JSON), when it cannot.
  static std::shared_ptr<const DataDocument> Read(const std::string& path);
  /// Parses JSON text; `label` names it in the error line.
  static std::shared_ptr<const DataDocument> Parse(const std::string& text, const std::string& label);

  /// The document's top value (valid while the document lives).
  SceneValue root() const;

 private:
  DataDocument();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dh
