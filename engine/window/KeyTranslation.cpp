/*
 * Maps key codes between SDL and the input layer, and builds a dated file path for a screenshot.
 * The two key lookups keep no state. NewScreenshotPath tries the environment, then the user-dirs
 * file, then a folder under HOME, and creates the folder but not the file.
 */
#include "engine/window/KeyTranslation.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/Controls.h"

namespace dh::window {

int KeyCode(SDL_Keycode k) {
  switch (k) {
    // SDL's arrow codes lie far above 127, so the ASCII range below would drop them.
    case SDLK_UP: return Keys::Up;
    case SDLK_DOWN: return Keys::Down;
    case SDLK_LEFT: return Keys::Left;
    case SDLK_RIGHT: return Keys::Right;
    default: break;
  }
  if (k > 0 && k < 128) return int(k);  // ASCII: SDL names letters by their lower-case code
  return 0;
}

SDL_Keycode SdlKey(int key) {
  switch (key) {
    case Keys::Up: return SDLK_UP;
    case Keys::Down: return SDLK_DOWN;
    case Keys::Left: return SDLK_LEFT;
    case Keys::Right: return SDLK_RIGHT;
    // F11 and F12 are mapped in this direction only; KeyCode returns 0 for them.
    case Keys::F11: return SDLK_F11;
    case Keys::F12: return SDLK_F12;
    default: return SDL_Keycode(key);
  }
}

namespace {

// An unset variable and an empty one both give "", so callers need one test.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" in ~/.config/user-dirs.dirs (xdg-user-dirs' own file).
std::string UserDirsPictures(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With home "/home/me", "$HOME/Pictures" becomes "/home/me/Pictures".
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    // A relative or empty value is passed over and the search goes on to later lines.
    if (!v.empty() && v[0] == '/') return v;
  }
  return "";
}

}  // namespace

std::string NewScreenshotPath() {
  namespace fs = std::filesystem;
  std::string home = Env("HOME");
  std::string dir = Env("XDG_PICTURES_DIR");
  if (dir.empty() && !home.empty()) dir = UserDirsPictures(home);
  if (dir.empty() && !home.empty()) dir = home + "/Pictures";
  if (dir.empty()) return "";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The folder itself is tested rather than the result of creating it, so one that already existed
  // passes.
  if (!fs::is_directory(dir, ec)) return "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  fs::path path = fs::path(dir) / (std::string("dreadhouse-") + stamp + ".png");
  // A second screenshot within the same second gets "-2" before the extension, the next "-3".
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n) path = fs::path(dir) / (std::string("dreadhouse-") + stamp + "-" + std::to_string(n) + ".png");
  return path.string();
}

}  // namespace dh::window
