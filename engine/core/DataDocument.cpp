/*
 * Loads JSON data files into shared, read-only documents. Read takes a path below the root's
 * assets folder, gathers the whole file and passes it to Parse, which fills a new document's Impl.
 * Either one logs an error and returns null when it fails, so callers test the pointer.
 */
#include "platform/DataDocument.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace dh {

struct DataDocument::Impl {
  nlohmann::ordered_json doc;  // the type SceneValue views (members in file order)
};

DataDocument::DataDocument() : impl_(std::make_unique<Impl>()) {}
DataDocument::~DataDocument() = default;

// The value points into this document's tree, so the document must be kept alive while the value
// is in use.
SceneValue DataDocument::root() const { return SceneValue(&impl_->doc); }

std::shared_ptr<const DataDocument> DataDocument::Parse(const std::string& text, const std::string& label) {
  std::shared_ptr<DataDocument> d(new DataDocument());
  try {
    d->impl_->doc = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    Log::Error("data file " + label + " is not valid JSON: " + e.what());
    return nullptr;
  }
  return d;
}

std::shared_ptr<const DataDocument> DataDocument::Read(const std::string& path) {
  std::filesystem::path full = std::filesystem::path(App::RootPath()) / "assets" / path;
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    Log::Error("data file " + full.string() + " cannot be read");
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), full.string());
}

}  // namespace dh
