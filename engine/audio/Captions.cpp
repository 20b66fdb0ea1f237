#include "engine/audio/Captions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"

namespace dh::captions {

namespace {

struct Entry {
  std::string text;
  float within = 0;  // m; 0: at any distance
};

struct Line {
  std::string words;  // the caption without its direction (a repeat refreshes the line)
  std::string shown;
  double until = 0;
};

bool g_on = false;
std::string g_root;  // the root the table was read from
bool g_loaded = false;
std::map<std::string, Entry> g_table;
std::vector<Line> g_lines;

void LoadTable() {
  const std::string& root = App::RootPath();
  if (g_loaded && root == g_root) return;
  // Set before reading, so a missing or broken file is not tried again for every sound; Reset or
  // another root makes it read anew.
  g_loaded = true;
  g_root = root;
  g_table.clear();
  std::string path = (std::filesystem::path(root) / "assets" / "Captions.json").string();
  std::ifstream in(path);
  if (!in) return;  // no table: nothing is captioned
  // With exceptions off, a syntax error gives a discarded value, which the object check below
  // catches.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object()) {
    Log::Error(path + ": not a JSON object of clip files and captions; no captions");
    return;
  }
  for (const auto& [clip, v] : doc.items()) {
    if (!v.is_object() || !v.contains("text") || !v["text"].is_string() || (v.contains("within") && !v["within"].is_number())) {
      Log::Error(path + ": '" + clip + "' needs {\"text\": \"...\"} and may give a number \"within\"; skipped");
      continue;
    }
    g_table[clip] = {v["text"].get<std::string>(), v.value("within", 0.0f)};
  }
}

}  // namespace

void SetOn(bool on) {
  g_on = on;
  if (!on) g_lines.clear();
}
bool On() { return g_on; }

std::string Direction(Vec3 position, Quat rotation, Vec3 source) {
  Vec3 local = rotation.Inverse() * (source - position);
  if (local.Length() < 1) return "";
  // Through a ceiling or a floor: overhead or underfoot, whichever way round. A listener's ear is
  // a head's height over its floor, so what lies on the same floor is at most a little above it
  // (a lamp, a door's hinge) and at most the ear's height below (steps, a fall).
  float up = source.y - position.y;
  if (up > kAbove) return "above you";
  if (up < -kBelow) return "below you";
  float angle = std::atan2(local.x, local.z) * 180 / kPi;  // 0 ahead, + to the right
  float a = std::fabs(angle);
  std::string side = angle > 0 ? "right" : "left";
  if (a <= 30) return "ahead";
  if (a >= 150) return "behind you";
  if (a < 70) return "ahead, " + side;
  if (a <= 110) return side;
  return "behind you, " + side;
}

void SoundStarted(const AudioClip& clip, Vec3 position) {
  if (!g_on || clip.path.empty()) return;
  LoadTable();
  auto it = g_table.find(clip.path);
  if (it == g_table.end()) return;
  const Entry& e = it->second;
  std::string where;
  // Without a shown camera the distance limit is not applied and the caption carries no direction.
  if (Camera* camera = Camera::Shown()) {
    Vec3 ear = camera->transform()->position();
    if (e.within > 0 && (position - ear).Length() > e.within) return;
    where = Direction(ear, camera->transform()->rotation(), position);
  }
  std::string shown = "[" + e.text + (where.empty() ? "" : " \xE2\x80\x94 " + where) + "]";
  double until = Clock::RealTime() + kSeconds;
  // Matched on the words without the direction, so a repeat from elsewhere replaces its line and
  // moves to the end.
  std::erase_if(g_lines, [&](const Line& l) { return l.words == e.text; });
  g_lines.push_back({e.text, shown, until});
  if (g_lines.size() > kLines) g_lines.erase(g_lines.begin());
}

std::vector<std::string> Showing() {
  double now = Clock::RealTime();
  std::erase_if(g_lines, [now](const Line& l) { return l.until <= now; });
  std::vector<std::string> out;
  for (const Line& l : g_lines) out.push_back(l.shown);
  return out;
}

void Reset() {
  g_lines.clear();
  g_loaded = false;
  g_table.clear();
}

}  // namespace dh::captions
