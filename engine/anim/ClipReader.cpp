// Reading keyframed clips: inline in an animator's "clips", or from clip files under scenes/
// (read once and shared by every animator naming them).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/AnimReading.h"
#include "engine/core/JsonAccess.h"

namespace dh {

namespace {

// The arc from rotation key `prev` to `key`, taken the short way round (flipping `key` when it
// lies the long way), once and for all so sampling needs no inverse cosine.
void ArcFrom(const AnimKey& prev, AnimKey& key) {
  // For unit quaternions this dot product is the cosine of the angle between them, which is half
  // the turn between the two poses.
  const Quat& a = prev.rot;
  float d = a.x * key.rot.x + a.y * key.rot.y + a.z * key.rot.z + a.w * key.rot.w;
  // A quaternion and its negation are the same rotation, so flipping changes the path and not the
  // pose. The flipped key is what gets stored, so the next key is measured against it and the
  // whole chain stays on one side.
  if (d < 0) {
    key.rot = {-key.rot.x, -key.rot.y, -key.rot.z, -key.rot.w};
    d = -d;
  }
  // Nearly equal keys keep the default arc fields, because the sine of a tiny arc would make the
  // division blow up. For a 90 degree turn d is about 0.707, giving an arc of 0.785 and an inverse
  // sine of 1.414.
  if (d < 0.9995f) {
    key.arc = std::acos(std::min(d, 1.0f));
    key.invSinArc = 1.0f / std::sin(key.arc);
  }
}

// Clip calls Track for each path, and Track calls Keys for each curve. The first failure ends the
// whole read and leaves the clip half filled, so callers must drop it.
class ClipReader : public AnimDataReader {
 public:
  using AnimDataReader::AnimDataReader;

  bool Clip(const JsonValue& v, const std::string& at, AnimClip& out) {
    // A clip file passes an empty `at`, since LoadClipFile puts the file's label before the
    // message itself.
    std::string pre = at.empty() ? "" : at + ": ";
    if (!v.isObject()) return Fail(pre + "expected a clip object with \"tracks\"");
    if (!OnlyKeys(v, at, {"length", "tracks", "events", "relative"})) return false;
    if (!Flag(v, "relative", pre, out.relative)) return false;
    out.tracks.clear();
    out.events.clear();
    float last = 0;
    if (v.has("tracks")) {
      JsonValue tracks = v["tracks"];
      if (!tracks.isObject()) return Fail(pre + "tracks: expected an object of tracks by path");
      for (const std::string& path : tracks.memberNames())
        if (!Track(tracks[path], pre, path, out, last)) return false;
    }
    // Without a written length the clip ends at its latest key: keys up to 0.8 s give 0.8. No
    // tracks, or keys only at 0, give 1, so the length stays above zero.
    out.length = last > 0 ? last : 1;
    if (v.has("length")) {
      if (!Number(v["length"], pre + "length", out.length)) return false;
      if (!(out.length > 0)) return Fail(pre + "length must be above 0 seconds");
      // A length beyond the last key is fine; one that would cut keys off is refused.
      if (last > out.length) return Fail(pre + "length: a key lies at " + Seconds(last) + " s, past the clip's end");
    }
    // Events come last because they are read against the final length.
    if (v.has("events") && !Events(v["events"], at.empty() ? "clip" : at, out.length, out.events)) return false;
    return true;
  }

 private:
  // The curves of the object at `path`; `last` grows to the latest key time.
  bool Track(const JsonValue& t, const std::string& pre, const std::string& path, AnimClip& out, float& last) {
    std::string tat = pre + "tracks '" + path + "'";
    if (!t.isObject()) return Fail(tat + ": expected an object with \"position\", \"rotation\" or \"scale\"");
    if (!OnlyKeys(t, tat, {"position", "rotation", "scale"})) return false;
    if (t.memberNames().empty()) return Fail(tat + ": a track needs \"position\", \"rotation\" or \"scale\"");
    AnimTrack track;
    track.path = path;
    if (t.has("position") && !Keys(t["position"], tat + ": position", false, track.position, last)) return false;
    if (t.has("rotation") && !Keys(t["rotation"], tat + ": rotation", true, track.rotation, last)) return false;
    if (t.has("scale") && !Keys(t["scale"], tat + ": scale", false, track.scale, last)) return false;
    out.tracks.push_back(std::move(track));
    return true;
  }

  bool Keys(const JsonValue& list, const std::string& at, bool rotation, std::vector<AnimKey>& out, float& last) {
    const char* form = "expected a list of [time, [x, y, z]] keys";
    if (!list.isArray() || list.size() == 0) return Fail(at + ": " + form);
    float prev = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue k = list.at(i);
      std::string kat = at + "[" + std::to_string(i) + "]";
      // The shape is checked in full first, so the indexing below stays in range.
      if (!k.isArray() || k.size() != 2 || !k.at(0).isNumber() || !k.at(1).isArray() || k.at(1).size() != 3)
        return Fail(kat + ": expected [time, [x, y, z]]");
      AnimKey key;
      if (!Number(k.at(0), kat + ": time", key.time)) return false;
      if (key.time < 0) return Fail(kat + ": time may not be negative");
      // Equal times pass: 0.5 then 0.5 is accepted, 0.5 then 0.4 is not.
      if (i > 0 && key.time < prev) return Fail(kat + ": keys must be in time order (" + Seconds(key.time) + " s after " + Seconds(prev) + " s)");
      prev = key.time;
      Vec3 xyz;
      for (size_t c = 0; c < 3; ++c) {
        float f = 0;
        if (!Number(k.at(1).at(c), kat + ": value", f)) return false;
        (c == 0 ? xyz.x : c == 1 ? xyz.y : xyz.z) = f;
      }
      if (rotation) {
        // ArcFrom needs unit quaternions, or its dot product would not be a cosine.
        key.rot = Quat::FromEuler(xyz).Normalized();
        // The first key has no predecessor and so no arc; each later key holds the arc leading to
        // it.
        if (!out.empty()) ArcFrom(out.back(), key);
      } else {
        key.vec = xyz;
      }
      out.push_back(key);
    }
    // The order check makes `prev` the latest time in this list.
    last = std::max(last, prev);
    return true;
  }
};

// A load context for reading a clip outside a scene: the first fault is kept as the error.
class ClipErrors final : public LoadContext {
 public:
  explicit ClipErrors(std::string root) : root_(std::move(root)) {}
  void Fail(const std::string& m) override {
    // Later messages are dropped, as they often follow from the first.
    if (error.empty()) error = m;
  }
  void ResolveObject(const std::string&, std::function<void(SceneObject*)>) override { Fail("no references in a clip"); }
  void ResolveTemplate(const std::string&, std::function<void(SceneObject*)>) override { Fail("no templates in a clip"); }
  std::shared_ptr<void> LoadAsset(std::type_index, const std::string&) override {
    Fail("no assets in a clip");
    return nullptr;
  }
  void ReadHook(const JsonValue&, SceneHook&) override { Fail("no hooks in a clip"); }
  std::string rootPath() const override { return root_; }
  std::string error;

 private:
  std::string root_;
};

// Weak pointers let a clip be freed once its last user lets go; the next request then reads the
// file again.
std::map<std::string, std::weak_ptr<const AnimClip>>& ClipFiles() {
  static std::map<std::string, std::weak_ptr<const AnimClip>> files;
  return files;
}

}  // namespace

// The name must be longer than the ending, so ".json" alone fails, and case counts: "walk.JSON" is
// no clip file.
bool IsClipFile(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0; }

std::shared_ptr<const AnimClip> LoadClipFile(const std::string& root, const std::string& rel,
                                             const std::function<void(const std::string&)>& fail) {
  namespace fs = std::filesystem;
  // An absolute path must be refused here because joining it below would replace the root
  // altogether. The ".." test is on plain text, so "a..b.json" is refused too.
  if (fs::path(rel).is_absolute() || rel.find("..") != std::string::npos) {
    fail("clip file '" + rel + "' must be a path inside scenes/");
    return nullptr;
  }
  std::string label = "scenes/" + rel;
  std::string full = (fs::path(root) / "scenes" / rel).string();
  // A path not seen before gets an empty entry here, whose lock() yields null, and the read goes
  // on.
  if (auto hit = ClipFiles()[full].lock()) return hit;
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    fail(label + ": cannot open the clip file");
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json doc;
  try {
    doc = nlohmann::ordered_json::parse(text.str());
  } catch (const nlohmann::ordered_json::parse_error& e) {
    fail(label + ": not valid JSON: " + e.what());
    return nullptr;
  }
  auto clip = std::make_shared<AnimClip>();
  std::string error;
  if (!ReadAnimClip(detail::JsonAccess::View(doc), *clip, error)) {
    fail(label + ": " + error);
    return nullptr;
  }
  clip->name = rel;
  // Stored only after a full read, so a file that failed is tried, and reported, again next time.
  ClipFiles()[full] = clip;
  return clip;
}

bool ReadAnimClip(const JsonValue& v, AnimClip& out, std::string& error) {
  ClipErrors errors(App::RootPath());
  // Both tests count: a fault reported to the context fails the read even if Clip returned true.
  bool ok = ClipReader(errors).Clip(v, "", out) && errors.error.empty();
  error = errors.error;
  return ok;
}

bool FieldTraits<AnimClipSet>::Read(const JsonValue& v, AnimClipSet& out, LoadContext& c) {
  if (!v.isObject()) return false;
  out.clips.clear();
  ClipReader reader(c);
  for (const std::string& name : v.memberNames()) {
    if (name.empty()) {
      c.Fail("a clip needs a non-empty name");
      return false;
    }
    auto clip = std::make_shared<AnimClip>();
    // A bad clip stops the loop, with the clips read before it still in `out`.
    if (!reader.Clip(v[name], "'" + name + "'", *clip)) return false;
    clip->name = name;
    out.clips.push_back(std::move(clip));
  }
  return true;
}

// The result points into `clips`, so it holds only until that list changes; copy the shared
// pointer to keep the clip. Null means no clip has exactly this name.
const std::shared_ptr<const AnimClip>* AnimClipSet::Find(std::string_view name) const {
  for (const auto& c : clips)
    if (c->name == name) return &c;
  return nullptr;
}

}  // namespace dh
