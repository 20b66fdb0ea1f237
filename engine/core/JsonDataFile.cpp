// The game's data files under assets/ (mods, captions, ...) read as JSON values: one log line for
// a file that is missing or is not JSON, and an invalid value in its place.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace dh {

JsonValue JsonValue::ReadDataFile(const std::string& path) {
  JsonValue invalid;
  invalid.valid_ = false;
  std::filesystem::path full = std::filesystem::path(App::RootPath()) / "assets" / path;
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    Log::Error("data file " + full.string() + " cannot be read");
    return invalid;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  JsonValue v = Parse(text.str(), &why);
  if (!v.valid()) Log::Error("data file " + full.string() + " is not valid JSON: " + why);
  return v;
}

}  // namespace dh
