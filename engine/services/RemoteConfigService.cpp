// The remote-configuration service (see platform/RemoteConfig.h and RemoteConfigService.h).
//
// [SECTION] index
//   The service          what it holds; the kept document (read, moved aside, written); fetches
//   Installation id      four integers in the preference store
//   remoteconfig::       settings, attaching to an engine, counters
//   RemoteConfig::       what the game calls: initialise, sign in, fetch, listeners, typed keys
#include "engine/services/RemoteConfigService.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/HttpClient.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Stores.h"

namespace dh {
namespace {

using RemoteConfig::ConfigOrigin;
using RemoteConfig::FetchResponse;
using RemoteConfig::FetchStatus;

// Answers typed lookups from one JSON document, which starts empty and can be replaced by the copy
// kept on disk and then by each successful fetch. A single process-wide service holds that
// document, its origin, the listeners and the work queued for the end of the frame. It must be
// attached to an engine before initialising, signing in or fetching. Fetches go out as a POST, and
// their outcome reaches the listeners through Notify. A failed fetch leaves the document in force
// untouched, and lookups fall back to the caller's default.
constexpr float kMaxTimeoutSeconds = 120;
// The installation id: 128 random bits kept in the preference store as four integers.
constexpr const char* kIdKeys[4] = {"RemoteConfigInstallation0", "RemoteConfigInstallation1", "RemoteConfigInstallation2",
                                    "RemoteConfigInstallation3"};

// Kept apart from the service, so Reset does not touch the settings and they can be configured
// before an engine is attached.
remoteconfig::Settings& SettingsInForce() {
  static remoteconfig::Settings s;
  return s;
}

// [SECTION] The service
class RemoteConfigService final : public EngineSystem {
 public:
  // Null while detached. Reset leaves it alone; AttachService and DetachService set it, and fetch
  // answers compare against it.
  Engine* engine = nullptr;
  bool initialised = false;
  bool signedIn = false;
  std::string installationId;
  // Always a JSON object: it is replaced only by documents that ReadDocument or ReadKeptCopy has
  // checked to be one.
  JsonValue document = JsonValue::Object();
  ConfigOrigin origin = ConfigOrigin::Default;
  std::map<RemoteConfig::ListenerId, std::function<void(const FetchResponse&)>> listeners;
  // Not restarted by Reset, so an id handed out under an earlier engine does not match a listener
  // added later.
  RemoteConfig::ListenerId nextListener = 1;
  std::vector<std::function<void()>> dueAtFrameEnd;
  remoteconfig::Counters counters;

  // Queued work is dropped without running, so operations waiting in it are not completed.
  void Reset() {
    initialised = false;
    signedIn = false;
    installationId.clear();
    document = JsonValue::Object();
    origin = ConfigOrigin::Default;
    listeners.clear();
    dueAtFrameEnd.clear();
    counters = {};
  }

  void EndFrame() override {
    std::vector<std::function<void()>> due;
    // The queue is emptied before anything runs: work may queue more work, which would otherwise
    // grow the vector during the loop. Such additions run at the end of the next frame.
    due.swap(dueAtFrameEnd);
    for (auto& f : due) f();
  }

  void Notify(FetchResponse response) {
    ++counters.fetchesCompleted;
    // Whatever origin the caller filled in is overwritten with the one in force now; after a
    // failed fetch that may still be Cached or Default.
    response.origin = origin;
    auto copy = listeners;  // a listener may add or remove listeners
    // Checking the live map skips a listener that an earlier one has just removed. One added
    // during the round is not in the copy and waits for the next fetch.
    for (auto& [id, fn] : copy)
      if (listeners.count(id) && fn) fn(response);
  }

  // True only when the kept copy has been put in force. A missing file is normal on a first start
  // and is not logged.
  bool LoadCache(const std::string& url) {
    const std::string path = remoteconfig::CacheFilePath();
    if (!Files::Exists(path)) return false;
    std::error_code ec;
    // The size is checked before reading so that an oversized file is never loaded into memory. If
    // the size cannot be found, the read below goes ahead and reports its own error.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > remoteconfig::kMaxKeptBytes) {
      MoveAside(path, "is " + std::to_string(size) + " bytes, more than " + std::to_string(remoteconfig::kMaxKeptBytes));
      return false;
    }
    std::string why;
    auto bytes = Files::ReadAllBytes(path, &why);
    // An unreadable file stays where it is, since its content may be fine; only oversized or
    // damaged ones are moved aside.
    if (!bytes) {
      Log::Error("remote config: the kept document " + path + " cannot be read (" + why + "); it is not used");
      return false;
    }
    std::string address;
    JsonValue kept;
    if (!remoteconfig::ReadKeptCopy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), address,
                                    kept, why)) {
      MoveAside(path, "is damaged (" + why + ")");
      return false;
    }
    // The copy is sound, just for another address, so it stays in place until a successful fetch
    // writes over it.
    if (address != url) {
      Log::Info("remote config: the kept document came from another address; it is not used");
      return false;
    }
    document = std::move(kept);
    origin = ConfigOrigin::Cached;
    Log::Info("remote config: the document kept from an earlier run is in force until a fetch succeeds");
    return true;
  }

  // A kept document that cannot be used goes out of the way, so the next start does not meet it
  // again; it stays beside the good one for whoever wants to look at it.
  static void MoveAside(const std::string& path, const std::string& what) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 8 + 1 + 6 = 15 characters and a terminator, well within 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string aside = path + ".corrupt-" + stamp;
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    // If the rename fails, deletion is the fallback for getting the file out of the next start's
    // way.
    if (ec) {
      std::filesystem::remove(path, ec);
      Log::Error("remote config: the kept document " + path + " " + what + "; it is removed and the defaults are used");
    } else {
      Log::Error("remote config: the kept document " + path + " " + what + "; it is moved to " + aside +
                 " and the defaults are used");
    }
  }

  // Writes the document in force, so it must be called after the new one is assigned. When the
  // copy is too large, only a later start is affected; this run keeps using the document.
  void SaveCache(const std::string& url) {
    std::string text, why;
    if (!remoteconfig::WriteKeptCopy(url, document, text, why)) {
      Log::Error("remote config: the document from " + url + " is not kept for a later start: " + why);
      return;
    }
    Files::WriteAllText(remoteconfig::CacheFilePath(), text);
  }

  // Each of the three paths ends in exactly one Notify, so listeners hear of failures as well as
  // successes.
  void Fetched(const std::string& url, http::Response r) {
    FetchResponse out;
    if (!r.ok()) {
      out.status = FetchStatus::Failed;
      out.detail = r.error;
      Log::Error("remote config: the fetch from " + url + " failed (" + r.error + "); the configuration stays as it was");
      Notify(out);
      return;
    }
    JsonValue doc;
    if (!remoteconfig::ReadDocument(r.body, doc, out.detail)) {
      out.status = FetchStatus::Failed;
      Log::Error("remote config: the answer from " + url + " is not used: " + out.detail);
      Notify(out);
      return;
    }
    // Document and origin change first: SaveCache serialises the member, Notify copies the origin
    // into the response, and listeners may read keys straight away.
    document = std::move(doc);
    origin = ConfigOrigin::Remote;
    SaveCache(url);
    out.status = FetchStatus::Success;
    Log::Info("remote config: fetched " + std::to_string(document.memberNames().size()) + " key(s) from " + url);
    Notify(out);
  }

  /// The value of `key`, when it is there and of the kind `isKind` accepts.
  bool Lookup(const std::string& key, bool (JsonValue::*isKind)() const, const char* kindName, JsonValue& out) {
    // An absent key is the ordinary case for a default and is not logged, unlike a value of the
    // wrong kind.
    if (!document.has(key)) return false;
    JsonValue v = document.member(key);
    // A key that is present but null fails here too and is logged as holding null.
    if (!(v.*isKind)()) {
      Log::Error("remote config: key \"" + key + "\" holds " + v.kindName() + ", not " + kindName + "; its default is used");
      return false;
    }
    out = std::move(v);
    return true;
  }
};

RemoteConfigService& Service() {
  static RemoteConfigService service;
  return service;
}

// [SECTION] Installation id
void MakeInstallationId() {
  std::random_device rd;
  // Each draw gives 32 bits, 128 in all. The cast to a signed integer keeps the bit pattern, which
  // ReadInstallationId casts back.
  for (const char* key : kIdKeys) Preferences::SetInt(key, static_cast<int32_t>(rd()));
}

std::string ReadInstallationId() {
  // An id with any part missing counts as none, which makes SignInAnonymously draw all four parts
  // anew.
  for (const char* k : kIdKeys)
    if (!Preferences::Has(k)) return "";
  // Four groups of 8 hex digits and a terminator need 33 characters. Through the unsigned casts a
  // stored -1 prints as ffffffff and 255 as 000000ff.
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", static_cast<uint32_t>(Preferences::GetInt(kIdKeys[0])),
                static_cast<uint32_t>(Preferences::GetInt(kIdKeys[1])), static_cast<uint32_t>(Preferences::GetInt(kIdKeys[2])),
                static_cast<uint32_t>(Preferences::GetInt(kIdKeys[3])));
  return text;
}

JsonValue ToJson(const RemoteConfig::Attributes& a) {
  JsonValue o = JsonValue::Object();
  for (const auto& entry : a.values) {
    const auto& name = entry.first;
    std::visit(
        [&o, &name](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // Widening is exact, so the float's own rounding shows in the request: 0.1f is sent as
          // 0.10000000149011612.
          if constexpr (std::is_same_v<V, float>) o.Set(name, JsonValue::Of(double(v)));
          else o.Set(name, JsonValue::Of(v));
        },
        entry.second);
  }
  return o;
}

}  // namespace

// [SECTION] remoteconfig::
namespace remoteconfig {

Settings GetSettings() { return SettingsInForce(); }

// A bad timeout is replaced by the default, but a bad address is stored as given and makes
// InitializeServices fail later.
void Configure(const Settings& settings) {
  Settings checked = settings;
  // NaN needs the isfinite test, because both range comparisons are false for it. Exactly 120 is
  // accepted, 0 is not.
  if (!std::isfinite(settings.timeoutSeconds) || settings.timeoutSeconds <= 0 || settings.timeoutSeconds > kMaxTimeoutSeconds) {
    checked.timeoutSeconds = Settings{}.timeoutSeconds;
    Log::Error("remote config: a timeout of " + std::to_string(settings.timeoutSeconds) + " s is not in (0, 120]; " +
               std::to_string(checked.timeoutSeconds) + " s is used");
  }
  std::string why;
  // An empty address is a valid setting: fetches then answer NotConfigured without using the
  // network.
  if (!checked.url.empty() && !http::CheckAddress(checked.url, why))
    Log::Error("remote config: the configuration address cannot be used (" + why + "); the service will not start");
  SettingsInForce() = checked;
}

// One file serves every address, which is why the kept copy records the address it came from.
std::string CacheFilePath() { return Files::PersistentDataPath() + "/remote-config.json"; }

void AttachService(Engine& engine) {
  RemoteConfigService& s = Service();
  // The service belongs to one engine's loop at a time, so it leaves the previous engine before
  // its state is reset.
  if (s.engine) DetachService(*s.engine);
  s.Reset();
  s.engine = &engine;
  engine.AddSystem(&s);
}

void DetachService(Engine& engine) {
  RemoteConfigService& s = Service();
  // Detaching an engine that is no longer the current one must not wipe the state of the one that
  // replaced it.
  if (s.engine != &engine) return;
  engine.RemoveSystem(&s);
  s.Reset();
  s.engine = nullptr;
}

Counters GetCounters() { return Service().counters; }
int ListenerCount() { return static_cast<int>(Service().listeners.size()); }

}  // namespace remoteconfig

// [SECTION] RemoteConfig::
namespace RemoteConfig {

AsyncOp<bool> InitializeServices() {
  AsyncOp<bool> op;
  RemoteConfigService& s = Service();
  if (!s.engine) {
    Log::Error("remote config: initialised with no service running");
    // With no engine there is no frame end to wait for, so the operation completes at once.
    op.Complete(false);
    return op;
  }
  s.dueAtFrameEnd.push_back([op, &s]() mutable {
    // The settings are read when the work runs, so a Configure call made later in the same frame
    // still counts.
    const std::string url = SettingsInForce().url;
    std::string why;
    if (!url.empty() && !http::CheckAddress(url, why)) {
      Log::Error("remote config: the services cannot start: " + why);
      op.Complete(false);
      return;
    }
    // The kept copy is loaded only while nothing else is in force, so a repeated initialisation or
    // a fetch that finished first is not overwritten by older data.
    if (!s.initialised && s.origin == ConfigOrigin::Default && !url.empty()) s.LoadCache(url);
    s.initialised = true;
    op.Complete(true);
  });
  return op;
}

bool IsSignedIn() { return Service().signedIn; }

AsyncOp<bool> SignInAnonymously() {
  AsyncOp<bool> op;
  RemoteConfigService& s = Service();
  if (!s.engine) {
    op.Complete(false);
    return op;
  }
  s.dueAtFrameEnd.push_back([op, &s]() mutable {
    std::string id = ReadInstallationId();
    if (id.empty()) {
      MakeInstallationId();
      // Reading the id back proves that the store holds it; an id that did not stick would differ
      // at every start.
      id = ReadInstallationId();
    }
    if (id.empty()) {
      Log::Error("remote config: the installation id cannot be kept in the preference store; not signed in");
      op.Complete(false);
      return;
    }
    s.installationId = id;
    s.signedIn = true;
    op.Complete(true);
  });
  return op;
}

std::string InstallationId() {
  RemoteConfigService& s = Service();
  // Before sign-in this falls back to the store and is empty when no id has been made yet.
  return s.installationId.empty() ? ReadInstallationId() : s.installationId;
}

void FetchConfigs(const Attributes& userAttributes, const Attributes& appAttributes) {
  RemoteConfigService& s = Service();
  if (!s.engine) {
    Log::Error("remote config: fetch requested with no service running; dropped");
    return;
  }
  ++s.counters.fetchesRequested;
  // A copy is taken so that one fetch uses the same address and timeout throughout, even if
  // Configure is called meanwhile.
  const remoteconfig::Settings settings = SettingsInForce();
  if (settings.url.empty()) {
    // Queued rather than called directly, so listeners are not run from inside FetchConfigs and
    // hear at a frame end, as with a real fetch.
    s.dueAtFrameEnd.push_back([&s] {
      Log::Info("remote config: no configuration address is set; every key takes its default");
      s.Notify({FetchStatus::NotConfigured, s.origin, "no configuration address is set"});
    });
    return;
  }
  JsonValue body = JsonValue::Object();
  // Neither initialisation nor sign-in is required here; without a stored id an empty string is
  // sent.
  body.Set("installationId", JsonValue::Of(InstallationId()));
  body.Set("userAttributes", ToJson(userAttributes));
  body.Set("appAttributes", ToJson(appAttributes));
  http::Request request;
  request.method = "POST";
  request.url = settings.url;
  request.headers = {"Content-Type: application/json", "Accept: application/json"};
  request.body = body.Dump();
  request.timeoutSeconds = settings.timeoutSeconds;
  // The same limit ReadDocument applies, so a larger answer is cut off during the transfer.
  request.maxBodyBytes = remoteconfig::kMaxDocumentBytes;
  std::string url = settings.url;
  RemoteConfigService* service = &s;
  Engine* engine = s.engine;
  // The address travels with the callback, so the kept copy is labelled with the address actually
  // asked, not one configured since.
  http::Send(std::move(request), [service, engine, url](http::Response r) {
    if (service->engine != engine) return;  // the engine that asked is gone
    service->Fetched(url, std::move(r));
  });
}

ListenerId AddFetchCompletedListener(std::function<void(const FetchResponse&)> listener) {
  RemoteConfigService& s = Service();
  ListenerId id = s.nextListener++;
  // An empty function is stored and counted, but Notify skips it.
  s.listeners[id] = std::move(listener);
  return id;
}

// An unknown or already removed id has no effect.
void RemoveFetchCompletedListener(ListenerId id) { Service().listeners.erase(id); }

bool GetBool(const std::string& key, bool defaultValue) {
  JsonValue v;
  return Service().Lookup(key, &JsonValue::isBool, "true or false", v) ? v.asBool() : defaultValue;
}

float GetFloat(const std::string& key, float defaultValue) {
  JsonValue v;
  if (!Service().Lookup(key, &JsonValue::isNumber, "a number", v)) return defaultValue;
  // JSON numbers are read as doubles and may not fit: 1e39 exceeds the float maximum of about
  // 3.4e38 and turns into infinity, which the next test catches.
  float f = static_cast<float>(v.asNumber());
  if (!std::isfinite(f)) {
    Log::Error("remote config: key \"" + key + "\" is beyond the range of a float; its default is used");
    return defaultValue;
  }
  return f;
}

std::string GetString(const std::string& key, const std::string& defaultValue) {
  JsonValue v;
  return Service().Lookup(key, &JsonValue::isString, "a string", v) ? v.asString() : defaultValue;
}

// Looks at presence only: the key may hold null or another kind, and the typed getters then still
// return their default.
bool HasKey(const std::string& key) { return Service().document.has(key); }

ConfigOrigin CurrentOrigin() { return Service().origin; }

}  // namespace RemoteConfig
}  // namespace dh
