// The data folder: where the stores and the caches live.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Log.h"
#include "platform/Stores.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

std::string g_override;  // set by DataFolder::Set (the --data-dir option); empty = default

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string DefaultFolder() {
  // XDG: a relative $XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return (fs::path(xdg) / "dreadhouse").string();
  std::string home = HomeDirectory();
  if (!home.empty()) return (fs::path(home) / ".local" / "share" / "dreadhouse").string();
  std::error_code ec;
  return (fs::current_path(ec) / "dreadhouse-data").string();
}

}  // namespace

std::string DataFolder::Path() {
  std::string dir = g_override.empty() ? DefaultFolder() : g_override;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Log::Error("Data folder " + dir + " cannot be created: " + ec.message());
  return dir;
}

void DataFolder::Set(const std::string& dir) {
  Stores::Close();
  if (dir.empty()) {
    g_override.clear();
    return;
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec);  // a later change of working folder must not move it
  g_override = ec ? dir : absolute.lexically_normal().string();
}

}  // namespace dh
